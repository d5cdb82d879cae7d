/*
 * Checks that text components of a simulated engine show up as GTK labels in an overlay, driven
 * directly with no main loop running. The engine gets the host through GetUi, and LabelOf leads
 * from a text component back to its widget. One test then walks two labels through creation,
 * hiding, emptying and destruction.
 */
#include "backends/desktop/gtk/GtkUiHost.h"

#include <gtest/gtest.h>

#include "backends/sim/SimEngine.h"
#include "engine/SceneObject.h"
#include "engine/Text.h"

using namespace CoinShell;
using namespace CoinShell::Engine;
using namespace CoinShell::Platform;
using Backends::Desktop::Gtk::GtkUiHost;

namespace {

// Comes first among the bases, so the host outlives the engine's labels.
struct HostHolder {
    GtkUiHost host;
};

// The simulated engine, showing its labels in a GTK overlay.
class LabelledEngine : public HostHolder, public Backends::Sim::SimEngine {
public:
    UiHost* GetUi() override { return &host; }
};

TEST(GtkUiHostTest, LabelsFollowTheirTextVisibilityAndLifetime) {
    // Unlike gtk_init, this returns false without a display instead of ending the program, so the
    // test can skip.
    if (!gtk_init_check()) {
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
    // A new widget's reference is floating; sinking it makes the test the owner until the unref at
    // the end.
    GtkWidget* overlay = g_object_ref_sink(gtk_overlay_new());
    LabelledEngine engine;
    engine.host.SetOverlay(GTK_OVERLAY(overlay));
    // Placement goes by object name: DebugText gets the start corner, while TextNetworkError,
    // given none, is expected centred.
    engine.host.SetPlacement("DebugText", GTK_ALIGN_START, GTK_ALIGN_START);

    auto& noticeObject = engine.runtime().CreateObject("TextNetworkError");
    auto& notice = noticeObject.AddComponent<Text>();
    notice.SetText("No network");
    auto& debug = engine.runtime().CreateObject("DebugText").AddComponent<Text>();
    debug.SetText("trace");

    GtkLabel* shown = engine.host.LabelOf(notice);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(gtk_widget_get_parent(GTK_WIDGET(shown)), overlay);
    EXPECT_STREQ(gtk_label_get_text(shown), "No network");
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(shown)));
    EXPECT_EQ(gtk_widget_get_halign(GTK_WIDGET(shown)), GTK_ALIGN_CENTER);
    EXPECT_EQ(gtk_widget_get_valign(GTK_WIDGET(engine.host.LabelOf(debug))), GTK_ALIGN_START);

    noticeObject.SetActive(false);
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(shown)));
    noticeObject.SetActive(true);
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(shown)));
    debug.SetText("");
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(engine.host.LabelOf(debug))))
        << "an empty label takes no room";

    engine.runtime().DestroyImmediate(noticeObject);
    EXPECT_EQ(engine.host.LabelOf(notice), nullptr);
    // The overlay has no main child, so its children are just the labels: two before the
    // destruction, one after.
    int children = 0;
    for (GtkWidget* child = gtk_widget_get_first_child(overlay); child;
         child = gtk_widget_get_next_sibling(child)) {
        ++children;
    }
    EXPECT_EQ(children, 1) << "only the debug label is left";
    // The engine and host outlive this scope's last overlay reference, so the host is detached
    // first.
    engine.host.SetOverlay(nullptr);
    g_object_unref(overlay);
}

}  // namespace
