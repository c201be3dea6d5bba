#include "platform/pipetext.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <string_view>
#include <unistd.h>

namespace orlet {
namespace {

// Best first.
const char* const TextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "STRING", "TEXT"};

ClipboardText Outcome(ClipboardText::Outcome outcome)
{
    ClipboardText result;
    result.outcome = outcome;
    return result;
}

} // namespace

const char* BestTextType(const std::vector<std::string>& offered)
{
    for (const char* wanted : TextTypes) {
        if (std::find(offered.begin(), offered.end(), wanted) != offered.end())
            return wanted;
    }
    return nullptr;
}

ClipboardText::Encoding TextTypeEncoding(const char* type)
{
    return std::string_view(type) == "STRING" ? ClipboardText::Encoding::Latin1
                                              : ClipboardText::Encoding::Utf8;
}

int MsUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto left
        = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

ClipboardText ReadTextPipe(int fd, std::chrono::steady_clock::time_point deadline,
                           ClipboardText::Encoding encoding, std::size_t prefixBytes)
{
    ClipboardText result;
    result.encoding = encoding;
    NumberText text(encoding);
    std::size_t total = 0;
    char buffer[16384];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            total += static_cast<std::size_t>(n);
            const std::string_view piece(buffer, static_cast<std::size_t>(n));
            if (prefixBytes > 0) {
                result.bytes.append(piece.substr(0, prefixBytes - result.bytes.size()));
                if (result.bytes.size() == prefixBytes)
                    break;
            } else if (!text.append(piece)) {
                break;
            }
            continue;
        }
        if (n == 0) {
            if (total == 0)
                return Outcome(ClipboardText::Outcome::NoText);
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return Outcome(ClipboardText::Outcome::Failed);
        pollfd wait {fd, POLLIN, 0};
        const int ready = poll(&wait, 1, MsUntil(deadline));
        if (ready == 0 || (ready < 0 && errno != EINTR))
            return Outcome(ClipboardText::Outcome::Failed);
    }
    result.outcome = ClipboardText::Outcome::Text;
    if (prefixBytes == 0)
        result.bytes = text.text();
    return result;
}

} // namespace orlet
