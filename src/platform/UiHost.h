#pragma once

namespace Engine {

class Text;

// A backend that shows UI labels implements this; the label tells it when it changes.
class UiHost {
public:
    virtual ~UiHost() = default;
    virtual void Attach(Text& label) = 0;
    // Text, colour or visibility changed.
    virtual void Changed(Text& label) = 0;
    virtual void Detach(Text& label) = 0;
};

}  // namespace Engine
