// A libdisk32.so that loads but has no ReadDisk32.
extern "C" __attribute__((visibility("default"))) int ReadDisk16() {
    return 0;
}
