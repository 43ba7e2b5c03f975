#include "platform/image/linux/Decoders.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::image {

namespace detail {

bool SizeAllowed(uint32_t width, uint32_t height)
{
    return width >= 1 && height >= 1 && width <= uint32_t(Image::MaxDecodedSide) &&
           height <= uint32_t(Image::MaxDecodedSide) && uint64_t(width) * height <= Image::MaxDecodedPixels;
}

} // namespace detail

std::unique_ptr<Image> Image::Decode(const void* data, size_t size, Status& status)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (!bytes || size == 0) {
        status = Status::InvalidParameter;
        return nullptr;
    }
    if (detail::IsPng(bytes, size))
        return detail::DecodePng(bytes, size, status);
    if (detail::IsJpeg(bytes, size))
        return detail::DecodeJpeg(bytes, size, status);
    status = Status::UnknownImageFormat;
    return nullptr;
}

std::unique_ptr<Image> Image::DecodeFile(const std::string& path, Status& status)
{
    // A picture that decodes to at most MaxDecodedPixels cannot need more
    // bytes than this in any sane encoding; a longer file is refused before
    // it is read.
    constexpr off_t kMaxFileBytes = off_t{1} << 30;
    int descriptor;
    // Without blocking: a named pipe with no writer would otherwise hold the
    // caller (the user-interface thread) for ever.
    do {
        descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        status = errno == ENOENT || errno == ENOTDIR ? Status::FileNotFound
                 : errno == EACCES                  ? Status::AccessDenied
                                                    : Status::Win32Error;
        return nullptr;
    }
    std::vector<unsigned char> bytes;
    struct stat info;
    // Only a regular file holds a picture; a pipe, socket, device or folder
    // is refused before anything is read from it.
    const int blockingFlags = ::fcntl(descriptor, F_GETFL);
    bool readable = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && blockingFlags >= 0 &&
                    ::fcntl(descriptor, F_SETFL, blockingFlags & ~O_NONBLOCK) == 0;
    if (readable && info.st_size > kMaxFileBytes) {
        ::close(descriptor);
        status = Status::OutOfMemory;
        return nullptr;
    }
    if (readable) {
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(descriptor, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        // A file that shrank while being read is decoded as far as it goes.
        bytes.resize(done);
        if (done == 0 && info.st_size > 0)
            readable = false;
    }
    ::close(descriptor);
    if (!readable) {
        status = Status::Win32Error;
        return nullptr;
    }
    return Decode(bytes.data(), bytes.size(), status);
}

} // namespace platform::image
