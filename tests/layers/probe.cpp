// Compiled as a file of the probed folder would be, with one header more; whether
// that compiles is what the layer rule tests check.
#include PROBE_HEADER

int LayerProbe() { return 0; }
