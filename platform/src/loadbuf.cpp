// The shell's side of the loader's buffer.
#include "loadbuf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace dos {

bool far_buffer_write(uint16_t segment, uint16_t offset, const uint8_t* bytes, size_t count) {
  if (!bytes || count == 0 || count > loadbuf::request_max) return false;
  if (std::memchr(bytes, 0, count) == nullptr) return false;
  std::string path = loadbuf::buffer_path((uint32_t(segment) << 16) | offset);
  // Only a buffer the loader made: an existing private file of ours.
  int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);  // a FIFO never waits
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) ||
      ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return false;
  }
  std::vector<uint8_t> data = loadbuf::encode(bytes, count, getcwd());
  size_t done = 0;
  while (done < data.size()) {
    ssize_t w = ::write(fd, data.data() + done, data.size() - done);
    if (w <= 0) break;
    done += size_t(w);
  }
  bool ok = done == data.size();
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace dos
