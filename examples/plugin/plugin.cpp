// The example plug-in's entry points: the version it is built for, and the
// registration of its problem and its algorithm.
#include "example.h"

extern "C" {
KIV_PLUGIN_VERSION;

__attribute__((visibility("default"))) int kiv_plugin_register(KIV_PluginRegistry* registry) {
    if (example_add_cantilever(registry) != 0) return 1;
    return example_add_random_search(registry);
}
}
