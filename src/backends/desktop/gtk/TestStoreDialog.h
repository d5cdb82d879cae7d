#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "backends/desktop/gtk/DesktopTestStore.h"

namespace CoinShell::Backends::Desktop::Gtk {

// The test store's modal question about one purchase. It answers once: with the answer of the button
// pressed, or with the closing answer when Escape or the window manager closes it. Its window owns it
// and is destroyed after the answer.
class TestStoreDialog {
public:
    struct Choice {
        std::string label;
        StoreAnswer answer;
    };
    using OnAnswer = std::function<void(const StoreAnswer&)>;

    // Opens the dialog over parent (when there is one): the question, a column of listed choices, a
    // row of buttons, in that order.
    static GtkWindow* Open(GtkWindow* parent, const std::string& question, const std::vector<Choice>& listed,
                           const std::vector<Choice>& buttons, StoreAnswer closing, OnAnswer onAnswer);

private:
    TestStoreDialog(std::vector<Choice> choices, StoreAnswer closing, OnAnswer onAnswer);
    // The first answer goes to onAnswer_; any later one is dropped.
    void AnswerOnce(const StoreAnswer& answer);
    void AddButton(GtkWindow* window, GtkWidget* parent, std::size_t choice);

    std::vector<Choice> choices_;
    StoreAnswer closing_;
    OnAnswer onAnswer_;
    bool answered_ = false;
};

}  // namespace CoinShell::Backends::Desktop::Gtk
