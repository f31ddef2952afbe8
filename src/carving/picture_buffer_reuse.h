// Lets one picture's buffer reuse the memory pages of the picture before it while a search
// runs, and gives the memory back to the system when the last search ends.
//
// A search hands one picture buffer after another on to be decoded and saved, each reserved
// at up to 16 MiB and freed once its picture is delivered. Left to itself the C library maps
// such blocks afresh, or trims them off the heap when they are freed, and every page of the
// next picture is faulted in and cleared again: a fifth of a search's time. While a scope of
// this class lives, blocks up to 32 MiB stay on the heap and the heap is not trimmed.
#pragma once

namespace qvx {

class PictureBufferReuse {
  public:
    PictureBufferReuse();
    // The last scope to end trims the heap and restores the C library's thresholds.
    ~PictureBufferReuse();
    PictureBufferReuse(const PictureBufferReuse&) = delete;
    PictureBufferReuse& operator=(const PictureBufferReuse&) = delete;
};

// For a program whose searches run on threads of their own (the wizard): lets every thread
// allocate from the one heap that the scope above keeps, instead of a heap of each thread's
// own that the C library hands back to the system whenever it empties (halving the page faults
// of such a search). Call it first thing in main(), before any thread starts: the C library
// fixes the number of heaps when the first thread allocates.
void shareOneHeapBetweenThreads();

}  // namespace qvx
