#pragma once

#include "tools/tracker/Communicator.h"

#include <map>
#include <memory>

namespace tessaro::tracker {

// The world communicator of an MPI run. MPI must be initialised before the
// first call and finalised by the program after the last.
class MpiCommunicator final : public Communicator
{
public:
    MpiCommunicator();
    // Waits for every send still pending.
    ~MpiCommunicator() override;
    MpiCommunicator(const MpiCommunicator&) = delete;
    MpiCommunicator& operator=(const MpiCommunicator&) = delete;

    bool exchangesMessages() const override;
    Request startSend(const void* data, std::size_t bytes, int destination, int tag) override;
    void wait(Request& request) override;
    void receive(void* data, std::size_t bytes, int source, int tag) override;
    bool probe(int tag, int& source, std::size_t& bytes) override;

    int rank() const override;
    int size() const override;
    void broadcast(void* data, std::size_t bytes, int root) override;
    void barrier() override;
    std::int64_t maximum(std::int64_t value) override;
    [[noreturn]] void abortRun(int code) override;

private:
    int m_rank = 0;
    int m_size = 1;
    // MPI's own request handles, kept out of the header.
    struct Pending;
    std::unique_ptr<Pending> m_pending;
};

}  // namespace tessaro::tracker
