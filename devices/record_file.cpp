#include "devices/record_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::devices {

namespace {

std::string errorText(int e) { return std::strerror(e); }

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Reads up to `limit` bytes; false with errno on a read error.
bool readUpTo(int fd, std::vector<uint8_t>& buf, size_t limit) {
    buf.resize(limit);
    size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, buf.data() + got, limit - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        got += size_t(n);
    }
    buf.resize(got);
    return true;
}

bool syncFolder(const std::string& folder) {
    Fd d{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (d.fd < 0) return false;
    return ::fsync(d.fd) == 0 || errno == EINVAL;  // some file systems cannot sync a folder
}

}  // namespace

RecordRead readRecordFile(const std::string& path, size_t size) {
    RecordRead r;
    // Without blocking: a pipe or a device in the file's place is refused
    // below instead of waiting for a writer.
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (f.fd < 0) {
        r.status = errno == ENOENT ? FileStatus::Missing : FileStatus::Unreadable;
        r.reason = errorText(errno);
        return r;
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        r.status = FileStatus::Unreadable;
        r.reason = S_ISDIR(st.st_mode) ? errorText(EISDIR) : std::string("not a regular file");
        return r;
    }
    // One byte more than wanted tells an over-long file apart, whatever the
    // file system reports as its size.
    std::vector<uint8_t> buf;
    if (!readUpTo(f.fd, buf, size + 1)) {
        r.status = FileStatus::Unreadable;
        r.reason = errorText(errno);
        return r;
    }
    if (buf.size() != size) {
        r.status = FileStatus::WrongSize;
        if (buf.size() > size)
            r.reason = "longer than " + std::to_string(size) + " bytes";
        else
            r.reason = std::to_string(buf.size()) + " bytes instead of " + std::to_string(size);
        return r;
    }
    r.status = FileStatus::Ok;
    r.bytes = std::move(buf);
    return r;
}

std::optional<std::vector<uint8_t>> readExactFile(const std::string& path, size_t size) {
    RecordRead r = readRecordFile(path, size);
    if (r.status != FileStatus::Ok) return std::nullopt;
    return std::move(r.bytes);
}

std::optional<std::vector<uint8_t>> readSmallFile(const std::string& path, size_t limit, bool* missing,
                                                  std::string* reason) {
    if (missing) *missing = false;
    RecordRead r = readRecordFile(path, limit);
    if (r.status == FileStatus::Ok) return std::move(r.bytes);
    if (r.status == FileStatus::Missing && missing) *missing = true;
    if (r.status == FileStatus::WrongSize && r.reason.rfind("longer", 0) != 0) {
        // Shorter than the limit is what a small file is: read it whole.
        Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
        std::vector<uint8_t> buf;
        if (f.fd >= 0 && readUpTo(f.fd, buf, limit)) return buf;
        if (reason) *reason = errorText(errno);
        return std::nullopt;
    }
    if (reason) *reason = r.reason;
    return std::nullopt;
}

bool writeFileAtomic(const std::string& path, const uint8_t* data, size_t size, std::string* reason) {
    auto fail = [&](int e) {
        if (reason) *reason = errorText(e);
        return false;
    };
    struct stat target {};
    if (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) return fail(EISDIR);
    const std::string folder = folderOf(path);
    std::string temp = path + ".tmp-XXXXXX";
    Fd f{::mkstemp(temp.data())};
    if (f.fd < 0) return fail(errno);
    ::fcntl(f.fd, F_SETFD, FD_CLOEXEC);
    auto abandon = [&](int e) {
        ::unlink(temp.c_str());
        return fail(e);
    };
    // The new file gets the old one's permission bits (mkstemp makes 0600).
    const mode_t mode = ::stat(path.c_str(), &target) == 0 ? (target.st_mode & 07777) : mode_t(0644);
    ::fchmod(f.fd, mode);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(f.fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon(errno);
        }
        if (n == 0) return abandon(ENOSPC);
        done += size_t(n);
    }
    if (::fsync(f.fd) != 0) return abandon(errno);
    const int fd = f.fd;
    f.fd = -1;
    if (::close(fd) != 0) return abandon(errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) return abandon(errno);
    // The rename itself reaches the disk only with the folder.
    syncFolder(folder);
    return true;
}

std::string moveAside(const std::string& path, std::string* reason) {
    // Date, time and microseconds: names sort by age, also for several
    // copies within one second.
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm tm {};
    ::localtime_r(&now.tv_sec, &tm);
    char stamp[48];
    const size_t n = std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::snprintf(stamp + n, sizeof stamp - n, "-%06ld", long(now.tv_nsec / 1000));
    const std::string base = path + ".damaged-" + stamp;
    std::string target = base;
    struct stat st {};
    for (int k = 2; ::lstat(target.c_str(), &st) == 0; ++k) target = base + "-" + std::to_string(k);
    if (::rename(path.c_str(), target.c_str()) != 0) {
        if (reason) *reason = errorText(errno);
        return {};
    }
    const std::string folder = folderOf(path);
    syncFolder(folder);

    // Only the newest few copies stay. Their names sort by time.
    const std::string prefix = baseName(path) + ".damaged-";
    std::vector<std::string> copies;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name.compare(0, prefix.size(), prefix) == 0) copies.push_back(name);
        }
        ::closedir(d);
    }
    // A "-<n>" suffix (several in one second) sorts after the plain name.
    std::sort(copies.begin(), copies.end());
    for (size_t i = 0; i + kDamagedCopiesKept < copies.size(); ++i) ::unlink(joinPath(folder, copies[i]).c_str());
    return target;
}

bool makeFolder(const std::string& folder, std::string* reason) {
    if (folder.empty()) return true;
    std::string part;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = folder.find('/', pos + 1);
        part = folder.substr(0, pos);
        if (part.empty()) continue;
        struct stat st {};
        if (::stat(part.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                if (reason) *reason = errorText(ENOTDIR);
                return false;
            }
            continue;
        }
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            if (reason) *reason = errorText(errno);
            return false;
        }
    }
    return true;
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace vx::devices
