// The example plug-in's parts, each registering itself.
#pragma once

#include <kiv/kiv_plugin.h>

int example_add_cantilever(KIV_PluginRegistry* registry);
int example_add_random_search(KIV_PluginRegistry* registry);
