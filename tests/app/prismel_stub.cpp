// A library named like the renderer plug-in that exports something else.
extern "C" __attribute__((visibility("default"))) int NotTheRenderer() { return 0; }
