#pragma once

#include "tools/tracker/Communicator.h"

namespace tessaro::tracker {

// The world communicator of an MPI run. MPI must be initialised before the
// first call and finalised by the program after the last.
class MpiCommunicator final : public Communicator
{
public:
    MpiCommunicator();

    int rank() const override;
    int size() const override;
    void broadcast(void* data, std::size_t bytes, int root) override;
    void barrier() override;
    std::int64_t maximum(std::int64_t value) override;
    [[noreturn]] void abortRun(int code) override;

private:
    int m_rank = 0;
    int m_size = 1;
};

}  // namespace tessaro::tracker
