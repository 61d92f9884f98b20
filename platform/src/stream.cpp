// DOS file streams (text and binary mode), whole-file reads and safe saves.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "internal.h"
#include "zem/dos.h"

namespace dos {

using namespace detail;

namespace {

// One open DOS file. stdio runs unbuffered over it so that ftell reports raw
// file offsets even in text mode (as DOS did); the buffering is done here.
struct dos_stream {
  int fd = -1;
  bool text = false;
  std::string host;             // whose failure hooks apply
  bool fail_write = false;      // configured hooks, looked up once at open
  bool fail_close = false;
  bool error = false;           // a write was lost: the close must report it
  bool at_eof_mark = false;     // Ctrl-Z seen in text mode
  uint8_t rbuf[4096];
  size_t rpos = 0, rlen = 0;    // unread bytes rbuf[rpos..rlen) come before the fd's offset
  // Converted output not yet on disk. stream_write drops the read-ahead before adding to it, and
  // reading, seeking and closing flush it first, so rbuf and wbuf never hold data at the same
  // time.
  std::string wbuf;
};

// One write call may take only part of the data, so this goes on until all n bytes are out. After
// a false return some of them may already be in the file.
bool write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  return true;
}

// Empties wbuf even when the write fails, so lost bytes are not sent again by a later flush;
// stream_close turns the error flag into a failed close.
bool flush_writes(dos_stream* s) {
  if (s->wbuf.empty()) return true;
  bool ok = write_all(s->fd, s->wbuf.data(), s->wbuf.size());
  s->wbuf.clear();
  if (!ok) s->error = true;
  return ok;
}

// Gives back read-ahead so that the fd's offset is the stream's position again.
void drop_reads(dos_stream* s) {
  // The fd stands at the end of what was read ahead: with rpos 100 and rlen 4096 it goes back 3996
  // bytes. Otherwise a write after a read would land too far on.
  if (s->rpos < s->rlen) ::lseek(s->fd, -off_t(s->rlen - s->rpos), SEEK_CUR);
  s->rpos = s->rlen = 0;
}

// Only the in-process hooks; the configured ones were looked up at open.
bool pending_hit(fault what, const std::string& host) { return fault_pending(what, host); }

// Fills buf from rbuf, refilling that as needed. In text mode CR LF comes out as a bare LF, a lone
// CR passes through, and Ctrl-Z ends the data until a seek clears the mark.
ssize_t stream_read(void* c, char* buf, size_t size) {
  auto* s = static_cast<dos_stream*>(c);
  if (!flush_writes(s)) return -1;
  if (s->at_eof_mark) return 0;
  size_t out = 0;
  if (!s->text && s->rpos == s->rlen && size >= sizeof s->rbuf) {
    ssize_t n;
    do n = ::read(s->fd, buf, size);
    while (n < 0 && errno == EINTR);
    return n;
  }
  while (out < size) {
    if (s->rpos == s->rlen) {
      ssize_t n;
      do n = ::read(s->fd, s->rbuf, sizeof s->rbuf);
      while (n < 0 && errno == EINTR);
      // Bytes already converted are handed over first; the failure shows only if a later read
      // fails too.
      if (n < 0) return out ? ssize_t(out) : -1;
      if (n == 0) break;
      s->rpos = 0;
      s->rlen = size_t(n);
    }
    uint8_t ch = s->rbuf[s->rpos];
    if (s->text) {
      if (ch == 0x1A) {
        s->at_eof_mark = true;
        break;
      }
      if (ch == '\r') {
        if (s->rpos + 1 == s->rlen) {
          // The CR ends the buffer: fetch what follows it.
          s->rbuf[0] = '\r';
          // The buffer is made to hold just the CR before reading on, so if nothing follows, at
          // the end of the file or after an error, the CR is still delivered as it is.
          s->rpos = 0;
          s->rlen = 1;
          ssize_t n;
          do n = ::read(s->fd, s->rbuf + 1, sizeof s->rbuf - 1);
          while (n < 0 && errno == EINTR);
          if (n > 0) s->rlen += size_t(n);
        }
        // Steps over the CR only; the next round copies the LF.
        if (s->rpos + 1 < s->rlen && s->rbuf[s->rpos + 1] == '\n') {
          ++s->rpos;
          continue;
        }
      }
    }
    buf[out++] = char(ch);
    ++s->rpos;
  }
  return ssize_t(out);
}

// Gathers output in wbuf until it reaches 8192 bytes. The result counts the caller's bytes, not
// the converted ones: "a\n" in text mode gives 2 although three bytes are stored. A later flush
// can still fail, so only the close tells whether the data arrived.
ssize_t stream_write(void* c, const char* buf, size_t size) {
  auto* s = static_cast<dos_stream*>(c);
  if (s->fail_write || pending_hit(fault::write, s->host)) {
    s->error = true;
    errno = EIO;
    return -1;
  }
  drop_reads(s);
  // A large block may bypass wbuf only while that is empty, or it would reach the file ahead of
  // older bytes.
  if (!s->text && s->wbuf.empty() && size >= 8192) {
    if (!write_all(s->fd, buf, size)) {
      s->error = true;
      return -1;
    }
    return ssize_t(size);
  }
  if (s->text) {
    for (size_t i = 0; i < size; ++i) {
      if (buf[i] == '\n') s->wbuf += '\r';
      s->wbuf += buf[i];
    }
  } else {
    s->wbuf.append(buf, size);
  }
  if (s->wbuf.size() >= 8192 && !flush_writes(s)) return -1;
  return ssize_t(size);
}

int stream_seek(void* c, off64_t* pos, int whence) {
  auto* s = static_cast<dos_stream*>(c);
  if (!flush_writes(s)) return -1;
  // After the flush above the offset includes pending output; taking off the unread bytes gives
  // the caller's position. Offset 4096 with 3996 bytes unread means position 100.
  off_t here = ::lseek(s->fd, 0, SEEK_CUR);
  if (here < 0) return -1;
  off_t cur = here - off_t(s->rlen - s->rpos);
  if (whence == SEEK_CUR && *pos == 0) {  // ftell: leave the read-ahead alone
    *pos = cur;
    return 0;
  }
  off_t target;
  if (whence == SEEK_SET)
    target = *pos;
  else if (whence == SEEK_CUR)
    target = cur + *pos;
  else {
    off_t end = ::lseek(s->fd, 0, SEEK_END);
    if (end < 0) return -1;
    target = end + *pos;
  }
  if (target < 0) {
    errno = EINVAL;
    return -1;
  }
  s->rpos = s->rlen = 0;
  s->at_eof_mark = false;
  if (::lseek(s->fd, target, SEEK_SET) < 0) return -1;
  *pos = target;
  return 0;
}

int stream_close(void* c) {
  auto* s = static_cast<dos_stream*>(c);
  // The flush stands first in the && so that it runs even when an earlier write was lost. Whatever
  // fails, the fd is closed and s is freed, so a stream is gone after a failed close too.
  bool ok = flush_writes(s) && !s->error;
  if (s->fail_close || pending_hit(fault::close, s->host)) ok = false;
  if (::close(s->fd) != 0) ok = false;
  delete s;
  return ok ? 0 : -1;
}

struct open_mode {
  bool ok = false, read = false, write = false, text = true;
  int flags = 0;
};

// A null, empty or unknown mode leaves ok false. Text is the default and a 'b' in any place turns
// it off: "rb+" gives O_RDWR and binary.
open_mode parse_mode(const char* mode) {
  open_mode m;
  if (!mode || !*mode) return m;
  bool plus = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'r': m.flags = plus ? O_RDWR : O_RDONLY; break;
    case 'w': m.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': m.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: return m;
  }
  m.read = mode[0] == 'r' || plus;
  m.write = mode[0] != 'r' || plus;
  m.text = std::strchr(mode, 'b') == nullptr;
  // "wx": create a new file only, never one that is there already.
  if (mode[0] == 'w' && std::strchr(mode, 'x')) m.flags |= O_EXCL;
  m.ok = true;
  return m;
}

}  // namespace

FILE* fopen(const char* dos_path, const char* mode) {
  open_mode m = parse_mode(mode);
  if (!dos_path || !m.ok) {
    errno = EINVAL;
    return nullptr;
  }
  std::string h = host_path(dos_path);
  if (h.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  // The file is examined before it is opened because O_TRUNC empties it at the open, too late for
  // a refusal.
  struct stat st {};
  bool existed = ::stat(h.c_str(), &st) == 0;
  if (existed && (m.flags & O_EXCL)) {
    errno = EEXIST;
    return nullptr;
  }
  if (existed && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return nullptr;
  }
  if (existed && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    errno = ENOENT;  // not a DOS file; opening a pipe would wait for a writer
    return nullptr;
  }
  if (existed && m.write && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) {
    errno = EACCES;  // DOS refuses to write a read-only file, even for root
    return nullptr;
  }
  if (!existed && !(m.flags & O_CREAT)) {
    errno = ENOENT;
    return nullptr;
  }
  int fd = ::open(h.c_str(), m.flags | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return nullptr;
  if (::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode)) {
    // Devices (the serial link, NUL) are raw: the caller may need the descriptor.
    char raw[4] = {mode[0], std::strchr(mode, '+') ? '+' : '\0', '\0', '\0'};
    FILE* f = ::fdopen(fd, raw);
    if (!f) ::close(fd);
    return f;
  }
  auto* s = new dos_stream;
  s->fd = fd;
  s->text = m.text;
  s->host = h;
  s->fail_write = fault_configured(fault::write, h);
  s->fail_close = fault_configured(fault::close, h);
  cookie_io_functions_t io{stream_read, stream_write, stream_seek, stream_close};
  // Only the letter and '+' go to stdio; 'b' and 'x' were dealt with in parse_mode, and the stream
  // functions do the text conversion.
  char cmode[4] = {mode[0], std::strchr(mode, '+') ? '+' : '\0', '\0', '\0'};
  FILE* f = ::fopencookie(s, cmode, io);
  if (!f) {
    ::close(fd);
    delete s;
    return nullptr;
  }
  ::setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

int fclose(FILE* f) {
  if (!f) return EOF;
  return std::fclose(f) == 0 ? 0 : EOF;
}

namespace {

// A failed read can leave part of the file in out, so both callers read into a string of their own
// and hand it over only on success.
int read_whole(const char* dos_path, const char* mode, std::string& out) {
  FILE* f = dos::fopen(dos_path, mode);
  if (!f) return -1;
  out.clear();
  char buf[8192];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  bool bad = std::ferror(f) != 0;
  std::fclose(f);
  return bad ? -1 : 0;
}

}  // namespace

int read_file(const char* dos_path, std::vector<uint8_t>& out) {
  std::string s;
  if (read_whole(dos_path, "rb", s) != 0) return -1;
  out.assign(s.begin(), s.end());
  return 0;
}

int read_text_file(const char* dos_path, std::string& out) {
  std::string s;
  if (read_whole(dos_path, "r", s) != 0) return -1;
  out = std::move(s);
  return 0;
}

// ---- saves ------------------------------------------------------------------------

namespace {

// A free name in the folder that no DOS listing shows (it is not 8.3).
std::string hidden_name(const std::string& dir, const char* tag) {
  static std::mt19937 rng(std::random_device{}());
  for (;;) {
    char nm[64];
    std::snprintf(nm, sizeof nm, "/.~%s%08x", tag, unsigned(rng()));
    std::string p = dir + nm;
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return p;
  }
}

bool host_exists(const std::string& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

// Refuses when the new name exists, where a plain rename would overwrite it. If RENAME_NOREPLACE
// is not supported, the check and the move are done as two steps.
bool move_noreplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (host_exists(to)) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// Writes the new content into a fresh hidden file of dir; "" on any failure.
std::string write_temp(const std::string& dir, const std::string& target,
                       const std::vector<uint8_t>& bytes) {
  // The file is made in the target's own folder so that the final rename stays within one file
  // system.
  std::string tmpl = dir + "/.~ZEMXXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return "";
  std::string tmp = name.data();
  struct stat st {};
  mode_t perm;
  if (::stat(target.c_str(), &st) == 0) {
    perm = st.st_mode & 07777;
  } else {
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives 0666
    // & ~022 = 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    perm = 0666 & ~mask;
  }
  bool ok = ::fchmod(fd, perm) == 0;
  if (ok && fault_hit(fault::write, target)) ok = false;
  if (ok) ok = write_all(fd, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The content must be on disk before the rename gives it the target's name, or a crash could
  // leave an incomplete file there.
  if (ok) ok = ::fsync(fd) == 0;
  if (fault_hit(fault::close, target)) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok) ok = ::stat(tmp.c_str(), &st) == 0 && size_t(st.st_size) == bytes.size();
  if (!ok) {
    ::unlink(tmp.c_str());
    return "";
  }
  return tmp;
}

}  // namespace

// Saves in steps that can be taken back: write a hidden file, move an old backup aside, move the
// target to the backup name, rename the new file to the target. Only then is the old backup
// deleted. Returns 0 on success and -1 on failure.
int replace_file(const char* dos_path, const std::vector<uint8_t>& bytes, const char* backup_dos_path) {
  if (!dos_path) return -1;
  dos_name n = split_dos_path(dos_path);
  std::string dir, last;
  if (!resolve_parent(n, dir, last)) return -1;
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
  std::string target = resolve(n);
  if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return -1;
  bool had_target = host_exists(target);

  std::string tmp = write_temp(dir, target, bytes);
  if (tmp.empty()) return -1;

  std::string backup, old_backup;
  bool moved_target = false;
  // Works in reverse order: the target must leave the backup name before the old backup can take
  // it again.
  auto put_back = [&]() {
    if (moved_target) move_noreplace(backup, target);
    if (!old_backup.empty()) move_noreplace(old_backup, backup);
    ::unlink(tmp.c_str());
    return -1;
  };

  if (backup_dos_path && had_target) {
    dos_name nb = split_dos_path(backup_dos_path);
    backup = resolve(nb);
    if (backup.empty() || nb.drive != n.drive || backup == target) return put_back();
    if (host_exists(backup)) {
      size_t slash = backup.rfind('/');
      std::string bdir = slash == 0 ? "" : backup.substr(0, slash);
      old_backup = hidden_name(bdir, "ZEMOLD");
      if (fault_hit(fault::rename, backup) || !move_noreplace(backup, old_backup)) {
        // The old backup was not moved, so its hidden name is cleared to keep put_back from moving
        // it back.
        old_backup.clear();
        return put_back();
      }
    }
    if (fault_hit(fault::rename, target) || fault_hit(fault::rename, backup) ||
        !move_noreplace(target, backup))
      return put_back();
    moved_target = true;
  }
  // Without a backup the old target is still in place and this rename replaces it in one step.
  if (fault_hit(fault::rename, target) || ::rename(tmp.c_str(), target.c_str()) != 0)
    return put_back();
  if (!old_backup.empty()) ::unlink(old_backup.c_str());
  return 0;
}

// Each LF is stored as CR LF and a CR already in the text is kept, so the text should have bare LF
// line ends, as read_text_file returns them.
int replace_text_file(const char* dos_path, std::string_view text, const char* backup_dos_path) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') bytes.push_back('\r');
    bytes.push_back(uint8_t(c));
  }
  return replace_file(dos_path, bytes, backup_dos_path);
}

}  // namespace dos
