#pragma once

#include <webkit/webkit.h>

#include <cstdio>

// The end of a script evaluation whose result nobody reads: a failure is told on stderr, under the
// program's name given as the callback's data.
inline void OnEvaluated(GObject* source, GAsyncResult* result, gpointer program) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (error) {
        std::fprintf(stderr, "%s: evaluation failed: %s\n", static_cast<const char*>(program),
                     error->message);
        g_error_free(error);
    }
    if (value) {
        g_object_unref(value);
    }
}
