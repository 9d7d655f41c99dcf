#pragma once

#include <functional>

namespace tessaro {

// Helper threads for a picture split into blocks of rows. The calling thread
// takes blocks itself and waits only for blocks other threads have begun: a
// helper the system has not yet run when the picture starts finds nothing
// left and costs nothing. A parallel region with a barrier at its end would
// wait for every thread of its team instead, which on a busy machine adds
// one scheduler time slice (milliseconds) to a picture of a fraction of a
// millisecond. Unlike the solvers' output workers, which sleep between jobs,
// the helpers stay awake for a millisecond first, yielding the processor, as
// pictures often follow each other closely (slice after slice) and waking a
// sleeping thread takes a good part of a picture.
//
// The helpers are started on first use and kept for the life of the process.
// One picture at a time: a call while another is running (from another
// thread, or from inside a block) runs its blocks on the calling thread
// alone.
class PictureWorkers
{
public:
    // Runs body(b, slot) once for each block b in 0..blocks-1, on the
    // calling thread (slot 0) and on up to threads - 1 helpers (slots 1 and
    // up, below threads), and returns when all are done: no two blocks run
    // with one slot at once, so a slot can name a thread's scratch space.
    // alongside, if set, runs on the calling thread once the helpers have
    // the blocks, before it takes blocks itself. The first exception a block
    // or alongside throws is rethrown here after every block has ended.
    using Body = std::function<void(int block, int slot)>;
    static void run(int blocks, int threads, const Body& body, const std::function<void()>& alongside = {});
};

}  // namespace tessaro
