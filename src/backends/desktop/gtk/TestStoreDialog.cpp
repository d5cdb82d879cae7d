/*
 * Builds a modal window that puts a question and reports one chosen answer through a callback. The
 * window owns the dialog object: it is stored in the window's data, found there by the signal
 * handlers and deleted along with it. Button clicks and close requests both end in the same
 * guarded answer step, so the callback runs at most once per dialog. The buttons hold only an
 * index into the shared list of choices.
 */
#include "backends/desktop/gtk/TestStoreDialog.h"

#include <utility>

namespace CoinShell::Backends::Desktop::Gtk {

namespace {
constexpr const char* DIALOG_KEY = "coin-store-dialog";
constexpr const char* CHOICE_KEY = "coin-store-choice";

TestStoreDialog* DialogOf(GtkWindow* window) {
    return static_cast<TestStoreDialog*>(g_object_get_data(G_OBJECT(window), DIALOG_KEY));
}
}  // namespace

TestStoreDialog::TestStoreDialog(std::vector<Choice> choices, StoreAnswer closing, OnAnswer onAnswer)
    : choices_(std::move(choices)), closing_(closing), onAnswer_(std::move(onAnswer)) {}

// The flag is set before the callback runs, so a callback that closes the window and so comes back
// here does not answer twice.
void TestStoreDialog::AnswerOnce(const StoreAnswer& answer) {
    if (answered_) {
        return;
    }
    answered_ = true;
    onAnswer_(answer);
}

GtkWindow* TestStoreDialog::Open(GtkWindow* parent, const std::string& question,
                                 const std::vector<Choice>& listed, const std::vector<Choice>& buttons,
                                 StoreAnswer closing, OnAnswer onAnswer) {
    // Listed choices come first and the bottom buttons after them, in one vector. With three
    // listed and two buttons, the column uses indexes 0 to 2 and the row 3 and 4.
    std::vector<Choice> choices = listed;
    choices.insert(choices.end(), buttons.begin(), buttons.end());
    auto* dialog = new TestStoreDialog(std::move(choices), closing, std::move(onAnswer));

    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(window, "Test store");
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_resizable(window, FALSE);
    if (parent) {
        gtk_window_set_transient_for(window, parent);
    }
    // From here the window frees the dialog object, so nothing may use that object once the window
    // is gone.
    g_object_set_data_full(G_OBJECT(window), DIALOG_KEY, dialog,
                           [](gpointer data) { delete static_cast<TestStoreDialog*>(data); });

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_margin_start(box, 18);
    gtk_widget_set_margin_end(box, 18);
    gtk_widget_set_margin_top(box, 18);
    gtk_widget_set_margin_bottom(box, 18);
    gtk_box_append(GTK_BOX(box), gtk_label_new(question.c_str()));
    if (!listed.empty()) {
        GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
        for (std::size_t i = 0; i < listed.size(); ++i) {
            dialog->AddButton(window, column, i);
        }
        gtk_box_append(GTK_BOX(box), column);
    }
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_set_halign(row, GTK_ALIGN_END);
    for (std::size_t i = listed.size(); i < dialog->choices_.size(); ++i) {
        dialog->AddButton(window, row, i);
    }
    gtk_box_append(GTK_BOX(box), row);
    gtk_window_set_child(window, box);

    // Closing the dialog, by the window manager or by Escape, gives the closing answer.
    g_signal_connect(window, "close-request", G_CALLBACK(+[](GtkWindow* closed, gpointer) -> gboolean {
                         auto* self = DialogOf(closed);
                         self->AnswerOnce(self->closing_);
                         // FALSE lets GTK carry on with its default handling, which destroys the
                         // window.
                         return FALSE;
                     }),
                     nullptr);
    GtkEventController* keys = gtk_shortcut_controller_new();
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(keys),
        gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, static_cast<GdkModifierType>(0)),
                         gtk_named_action_new("window.close")));
    gtk_widget_add_controller(GTK_WIDGET(window), keys);
    gtk_window_present(window);
    return window;
}

void TestStoreDialog::AddButton(GtkWindow* window, GtkWidget* parent, std::size_t choice) {
    GtkWidget* button = gtk_button_new_with_label(choices_[choice].label.c_str());
    // The index itself travels in the pointer, so there is nothing to free. Index 0 is stored as a
    // null pointer and reads back as 0, the first choice.
    g_object_set_data(G_OBJECT(button), CHOICE_KEY, GSIZE_TO_POINTER(choice));
    // A button answers with its choice and closes the dialog.
    g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton* clicked, gpointer data) {
                         auto* closing = static_cast<GtkWindow*>(data);
                         auto* self = DialogOf(closing);
                         const auto index =
                             GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(clicked), CHOICE_KEY));
                         // The answer must come before the destroy, which can free the dialog
                         // object and its choices. Destroying the window directly raises no
                         // "close-request", so the closing answer is not involved.
                         self->AnswerOnce(self->choices_[index].answer);
                         gtk_window_destroy(closing);
                     }),
                     window);
    gtk_box_append(GTK_BOX(parent), button);
}

}  // namespace CoinShell::Backends::Desktop::Gtk
