#pragma once

#include <string>

#include "platform/Types.h"

namespace CoinShell::Platform {

// A UI label as a host shows it: what it reads and how, and the name of the object it stands on, by
// which a host places it.
class UiLabel {
public:
    virtual const std::string& GetText() const = 0;
    virtual const Color& GetColor() const = 0;
    virtual bool IsShown() const = 0;
    virtual const std::string& PlacementName() const = 0;

protected:
    UiLabel() = default;
    UiLabel(const UiLabel&) = default;
    UiLabel& operator=(const UiLabel&) = default;
    ~UiLabel() = default;
};

// A backend that shows UI labels implements this; the label tells it when it changes.
class UiHost {
public:
    virtual ~UiHost() = default;
    virtual void Attach(UiLabel& label) = 0;
    // Text, colour or visibility changed.
    virtual void Changed(UiLabel& label) = 0;
    virtual void Detach(UiLabel& label) = 0;
};

}  // namespace CoinShell::Platform
