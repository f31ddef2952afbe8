// Moved to the shared fixtures, where every test program can use it.
#pragma once

#include "fixtures/sparse_disk.h"
