#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tulmar
{

/** The outcome of a check: an ok flag plus messages in the order they were added.

    A Result without messages allocates nothing, so the success path of per-block checks is free;
    the message list is created with the first message. Whether a Result is ok is decided by the
    flag alone (an ok Result may carry messages). */
class Result
{
public:
    /** A Result without messages. */
    explicit Result (bool ok) noexcept : ok (ok) {}

    /** A Result with one message; an empty message is not added. */
    Result (bool ok, const std::string& message);
    Result (bool ok, const char* message);

    Result (const Result& other);
    Result (Result&& other) noexcept = default;
    Result& operator= (const Result& other);
    Result& operator= (Result&& other) noexcept = default;
    ~Result() = default;

    bool isOk() const noexcept { return ok; }

    /** Appends the message (also an empty one) and makes the Result fail. */
    void addError (const std::string& message);

    /** ok = ok && other.ok; appends other's messages in order. */
    void merge (const Result& other);

    /** ok = ok && other.ok; appends prefix + ": " + message for each of other's messages. */
    void mergeWithPrefix (const std::string& prefix, const Result& other);

    /** The messages joined with "; "; empty when there is none. */
    std::string getMessage() const;

    /** The messages in order (an empty list when there is none). */
    const std::vector<std::string>& getMessages() const noexcept;

    std::size_t getNumMessages() const noexcept { return messages != nullptr ? messages->size() : 0; }

private:
    void append (std::string message);

    bool ok;
    std::unique_ptr<std::vector<std::string>> messages;
};

} // namespace tulmar
