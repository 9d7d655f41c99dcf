#pragma once

#include <cstddef>
#include <cstdint>

namespace tessaro::tracker {

// What the tracker needs of message passing. Every operation is collective
// unless it says otherwise: all processes call it in the same order with the
// same sizes. The MPI build installs MpiCommunicator, the single-process
// build SerialCommunicator, so that no tracker source depends on MPI.
class Communicator
{
public:
    // A pending point-to-point send; noRequest when there is none.
    using Request = std::int64_t;
    static constexpr Request noRequest = -1;

    virtual ~Communicator();

    // True where particles can move to other processes (the MPI build, also
    // with one process).
    virtual bool exchangesMessages() const = 0;

    virtual int rank() const = 0;
    virtual int size() const = 0;

    // Bytes from root to every process.
    virtual void broadcast(void* data, std::size_t bytes, int root) = 0;
    virtual void barrier() = 0;
    // The largest value over all processes.
    virtual std::int64_t maximum(std::int64_t value) = 0;
    // Not collective: starts sending bytes to destination; data must stay
    // untouched until wait has returned for the request.
    virtual Request startSend(const void* data, std::size_t bytes, int destination, int tag) = 0;
    // Returns once the send is complete; request becomes noRequest.
    virtual void wait(Request& request) = 0;
    // Not collective: blocks until a message of exactly bytes with tag has
    // arrived from source.
    virtual void receive(void* data, std::size_t bytes, int source, int tag) = 0;
    // Not collective: true when a message with tag from any process is
    // waiting, with its sender and size; does not receive it.
    virtual bool probe(int tag, int& source, std::size_t& bytes) = 0;
    // Ends every process of the run; not collective.
    [[noreturn]] virtual void abortRun(int code) = 0;

    template <typename T>
    void broadcastValues(T* values, std::size_t count, int root)
    {
        broadcast(values, count * sizeof(T), root);
    }
};

// One process: broadcasts and barriers have nobody to reach.
class SerialCommunicator final : public Communicator
{
public:
    bool exchangesMessages() const override;
    // Throws Error: there is no other process.
    Request startSend(const void* data, std::size_t bytes, int destination, int tag) override;
    void wait(Request& request) override;
    // Throws Error: there is no other process.
    void receive(void* data, std::size_t bytes, int source, int tag) override;
    // Nothing ever waits.
    bool probe(int tag, int& source, std::size_t& bytes) override;
    int rank() const override;
    int size() const override;
    void broadcast(void* data, std::size_t bytes, int root) override;
    void barrier() override;
    std::int64_t maximum(std::int64_t value) override;
    [[noreturn]] void abortRun(int code) override;
};

}  // namespace tessaro::tracker
