#ifndef OS_ENV_H_
#define OS_ENV_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// The one layer through which the program reaches the file system and the
// clock. Everything else (the paper store, the accounts setting, the tools)
// is plain logic on top of it, so a test can put a layer in its place that
// fails any single step.
//
// The layer has two halves. The primitive steps are virtual, one system call
// (or one tight loop of them) each; Default() gives the POSIX ones, and a
// test layer may wrap them to fail the Nth call. The composed operations
// (reading a whole file, making a directory durably, writing a file
// atomically, locking) are written once here on top of the primitives, so
// every caller gets the same failure policy: on any failed step the
// temporary file is removed, the old state is left and false is returned
// with an Error that says which step failed and why.
//
// An Env holds no state of its own and may be used from several threads.
// Paths are byte strings; relative ones are relative to the working
// directory.
class Env {
 public:
  // The step of a composed operation that failed.
  enum class Step {
    kNone,
    kOpen,             // opening a file or directory
    kNotRegularFile,   // reading something that is not a regular file
    kRead,             // a read call
    kTooLarge,         // reading a file larger than the reader takes
    kList,             // listing a directory
    kStat,             // asking about an entry
    kMakeDirectory,    // mkdir
    kFlushParent,      // flushing the directory a new directory is in
    kCreateTemporary,  // creating the temporary file of an atomic write
    kKeepAttributes,   // giving it the owner, group and mode of the old file
    kWrite,            // writing its bytes
    kFlushFile,        // flushing it to disk
    kPublish,          // giving it its final name
    kFlushDirectory,   // flushing the directory of the final name
    kLock,             // taking a lock
    kRemove,           // removing an entry
    kNotStream,        // writing into what is a regular file or a directory
  };

  // What a failed operation reports. `number` is the errno of the failed
  // system call (EISDIR or EINVAL for a refused non-regular file, EFBIG for
  // a file larger than a read takes, EEXIST when a name that must not be
  // replaced is taken); `message` names the
  // step, the path and the system's reason, for programs that print it.
  struct Error {
    Step step = Step::kNone;
    int number = 0;
    std::string message;
  };

  enum class EntryType { kRegular, kDirectory, kSymlink, kOther, kUnknown };

  struct DirectoryEntry {
    std::string name;
    // As the listing reports it, without looking at the entry itself:
    // kUnknown on file systems that do not say, kSymlink for a link.
    EntryType type = EntryType::kUnknown;
  };

  // Takes a directory listing entry by entry.
  class ListingReceiver {
   public:
    virtual ~ListingReceiver() = default;
    // Takes the next entry of the listing: its name (valid for this call
    // only) and the type the listing reports. Returns false to end the
    // listing.
    virtual bool TakeEntry(std::string_view name, EntryType type) = 0;
  };

  // Enough about a file to notice that it changed or was replaced.
  struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t mtime_seconds = 0;
    std::int64_t mtime_nanoseconds = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
  };

  // What stat tells about an entry, as far as the layer uses it.
  struct FileInfo {
    EntryType type = EntryType::kUnknown;
    FileIdentity identity;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t permissions = 0;  // the permission bits only
  };

  struct WriteOptions {
    // Replace a file of that name (true), or fail with EEXIST at kPublish
    // when the name is taken, even if it was taken while writing (false).
    // A replace first removes the named temporary files of the same target
    // whose writing process no longer exists (a write killed part way), so
    // no hidden copy of the old or new content outlives the next write.
    bool replace = false;
    // The permission bits of a new file, less the umask unless
    // `mode_ignores_umask`.
    mode_t mode = 0644;
    bool mode_ignores_umask = false;
    // When replacing: the new file gets the owner, group and permission bits
    // of the file it replaces (instead of `mode`).
    bool keep_attributes = false;
    // When the path is a symbolic link, write to the file it leads to, in
    // that file's directory, and leave the link as it is.
    bool follow_symlink = false;
    // Where a named temporary file must be used: first remove the named
    // temporary files in the directory that an atomic write left behind,
    // whose writing process no longer exists and which are older than a
    // minute.
    bool remove_stale_temporaries = false;
  };

  Env() = default;
  virtual ~Env() = default;

  // The layer of the real operating system. Never null, never deleted.
  static Env* Default();

  // The directory part of `path` ("." when there is none, "/" for the
  // root) and its last part, trailing slashes left out.
  static std::string DirectoryOf(const std::string& path);
  static std::string BaseOf(const std::string& path);

  // ---- Composed operations ----

  // Reads the whole regular file at `path` into *content (whose capacity
  // is reused). Opens without blocking, so a FIFO or device in a file's
  // place is refused (kNotRegularFile: EISDIR for a directory, EINVAL for
  // anything else) and never waited on. A read error returns false and
  // leaves the bytes read before it in *content.
  bool ReadFile(const std::string& path, std::string* content, Error* error);
  // As ReadFile, for a file of at most `max_size` bytes: a larger one is
  // refused (kTooLarge, EFBIG) with *content empty, whether its size says so
  // or its reads go on past `max_size` (as those of a /proc file do), and
  // *content never grows past `max_size` and a small slack (512 bytes).
  bool ReadFile(const std::string& path, std::size_t max_size,
                std::string* content, Error* error);

  // Reads the file `name` of the open directory `dir_fd` into the front of
  // *buffer, which the caller keeps from file to file: the size of *buffer
  // is the room a read may fill, and it only ever grows (doubling when a
  // file fills it), to `max_size` and a small slack (512 bytes) at most. On
  // success *size holds the file's length.
  // One read for a file shorter than the buffer: a short read is taken as
  // the end, for files that are published complete by a rename. Opens
  // without blocking. Unless `listed_regular` (the listing said it is a
  // regular file; a link is then not followed), the open file is checked
  // to be a regular file (kNotRegularFile as in ReadFile); a file too large
  // for the buffer is checked in any case. A file of more than `max_size`
  // bytes, by its size or by what its reads give, is refused (kTooLarge,
  // EFBIG, *size 0). A read error returns false with *size the bytes read
  // before it.
  bool ReadFileAt(int dir_fd, const char* name, bool listed_regular,
                  std::size_t max_size, std::string* buffer, std::size_t* size,
                  Error* error);

  // Makes directory `path` with `mode` (less the umask) and flushes its
  // parent directory, so the new entry survives a crash. When an entry of
  // that name exists already, returns true with *existed set and flushes
  // nothing. When the parent cannot be flushed the new directory is
  // removed again and false returned.
  bool MakeDirectory(const std::string& path, mode_t mode, bool* existed,
                     Error* error);

  // Stat of `path`, following symbolic links when `follow_links`.
  bool Stat(const std::string& path, bool follow_links, FileInfo* info,
            Error* error);
  // Device, inode, size and modification time of the file `path` names
  // (links followed), for noticing that it changed.
  bool GetFileIdentity(const std::string& path, FileIdentity* identity,
                       Error* error);

  // Writes `data` as the file `path` so that the name shows the old file or
  // the whole new one, never a part: a temporary file in the same
  // directory (unnamed where the file system allows, else named by
  // TemporaryName; made with O_EXCL, so nothing already at such a name is
  // ever opened), every write checked, flushed to disk, published under the
  // name, and the directory flushed. On any failure returns false with the
  // failed step; nothing of the new file is left and the name shows what it
  // showed before. (A replaced file is kept under a second name until the
  // directory is flushed, so that a failed flush can put it back; where no
  // second name can be made, a failed flush leaves the new file rather than
  // none.)
  bool WriteFileAtomically(const std::string& path, std::string_view data,
                           const WriteOptions& options, Error* error);

  // Writes `data` into the existing FIFO, device or other file that is not
  // a regular file at `path` (links followed), as it is: opened for writing
  // without creating, truncating or replacing anything, every write
  // checked. The open does not wait: a FIFO without a reader fails at once
  // (kOpen, ENXIO); writes then wait as writes to a pipe do. A regular file
  // or a directory found there is left alone (kNotStream, EEXIST or
  // EISDIR).
  bool WriteIntoFile(const std::string& path, std::string_view data,
                     Error* error);

  // Follows symbolic links from `path` to the entry they end at, which
  // need not exist, and stores its path in *resolved (relative links are
  // taken from the directory of the link). False after too many links
  // (ELOOP) or when an entry cannot be looked at.
  bool ResolveSymlinks(const std::string& path, std::string* resolved,
                       Error* error);

  // The name of temporary file `attempt` of process `pid`, made at `stamp`
  // for the file `target` of the same directory:
  // ".<target>.<stamp>-<pid>-<attempt>.tmp", with a 16-digit hexadecimal
  // digest in place of a target too long for a directory entry to hold.
  static std::string TemporaryName(std::string_view target,
                                   std::string_view stamp, pid_t pid,
                                   int attempt);

  // Takes an exclusive lock on the file `path` names (links followed),
  // waiting for it. Locks the file itself and checks once locked that
  // `path` still names the same file, else tries again, so it survives the
  // file being replaced meanwhile and leaves no lock file behind. On
  // success *lock_fd holds the lock until UnlockFile(*lock_fd).
  bool LockFile(const std::string& path, int* lock_fd, Error* error);
  void UnlockFile(int lock_fd);

  // Removes the entry `path` (not a directory).
  bool RemoveFile(const std::string& path, Error* error);

  // The local time stamp "YYYYmmdd_HHMMSS" of the current second.
  bool CurrentStamp(std::string* stamp);

  // ---- Primitive steps ----
  // Each returns false and fills *error (step, errno, message) on failure.
  // File descriptors are closed with Close by whoever opened them.

  // open(2) of a file for reading: O_RDONLY | O_NONBLOCK | O_CLOEXEC.
  virtual bool OpenForReading(const std::string& path, int* fd,
                              Error* error) = 0;
  // open(2) of a directory, O_DIRECTORY, for the *At steps below.
  virtual bool OpenDirectory(const std::string& path, int* dir_fd,
                             Error* error) = 0;
  // openat(2) of `name` in `dir_fd` for reading: O_RDONLY | O_NONBLOCK |
  // O_CLOEXEC, and O_NOFOLLOW unless `follow_links`.
  virtual bool OpenAtForReading(int dir_fd, const char* name, bool follow_links,
                                int* fd, Error* error) = 0;
  virtual bool StatFd(int fd, FileInfo* info, Error* error) = 0;
  // fstatat(2) of `name` in `dir_fd` (AT_FDCWD for a path).
  virtual bool StatAt(int dir_fd, const std::string& name, bool follow_links,
                      FileInfo* info, Error* error) = 0;
  // open(2) of an existing file for writing: O_WRONLY | O_NONBLOCK |
  // O_CLOEXEC | O_NOCTTY, no O_CREAT, no O_TRUNC; O_NONBLOCK is cleared
  // once open, so only the open does not wait (ENXIO: a FIFO without a
  // reader).
  virtual bool OpenForWriting(const std::string& path, int* fd,
                              Error* error) = 0;
  // realpath(3): the absolute path of `path` without links, "." or "..";
  // the entry must exist.
  virtual bool RealPath(const std::string& path, std::string* resolved,
                        Error* error) = 0;
  // One read(2) of at most `size` bytes; *got is 0 at the end of the file.
  virtual bool Read(int fd, char* buffer, std::size_t size, std::size_t* got,
                    Error* error) = 0;
  virtual bool ListDirectory(const std::string& path,
                             std::vector<DirectoryEntry>* entries,
                             Error* error) = 0;
  // The entries of the open directory `dir_fd` (without "." and ".."), in
  // the order the system gives them, each with the type the listing
  // reports, handed to `receiver` one by one as they are read, without a
  // string per entry; `dir_fd` stays open. Returns true when the listing
  // ended or the receiver ended it, false on a failure part way (the
  // entries before it have been handed on).
  virtual bool ListOpenDirectory(int dir_fd, ListingReceiver* receiver,
                                 Error* error) = 0;
  virtual bool MakeDirectoryOnly(const std::string& path, mode_t mode,
                                 Error* error) = 0;
  virtual bool RemoveDirectory(const std::string& path, Error* error) = 0;
  // An unnamed file in `dir_fd` (O_TMPFILE), or EOPNOTSUPP/EISDIR/EINVAL
  // where the file system or kernel cannot make one.
  virtual bool CreateUnnamedFile(int dir_fd, mode_t mode, int* fd,
                                 Error* error) = 0;
  // A new file `name` in `dir_fd` (O_CREAT | O_EXCL).
  virtual bool CreateNamedFile(int dir_fd, const std::string& name, mode_t mode,
                               int* fd, Error* error) = 0;
  // Owner, group and permission bits of an open file.
  virtual bool SetAttributes(int fd, uid_t owner, gid_t group, mode_t mode,
                             Error* error) = 0;
  // Writes all of `data`, retrying short and interrupted writes.
  virtual bool Write(int fd, std::string_view data, Error* error) = 0;
  // fsync(2) of a file.
  virtual bool SyncFile(int fd, Error* error) = 0;
  // fsync(2) of a directory; a file system that cannot flush directories
  // (EINVAL) has nothing to lose and succeeds.
  virtual bool SyncDirectory(int dir_fd, Error* error) = 0;
  // Gives the unnamed file `fd` the name `name` in `dir_fd` (linkat(2));
  // EEXIST when the name is taken.
  virtual bool LinkUnnamedFile(int fd, int dir_fd, const std::string& name,
                               Error* error) = 0;
  // renameat(2), replacing `to` if it exists.
  virtual bool Rename(int dir_fd, const std::string& from,
                      const std::string& to, Error* error) = 0;
  // renameat2(2) with RENAME_NOREPLACE: EEXIST when `to` is taken, EINVAL
  // or ENOSYS where the file system or kernel cannot do it.
  virtual bool RenameNoReplace(int dir_fd, const std::string& from,
                               const std::string& to, Error* error) = 0;
  // linkat(2) of `from` to `to` in `dir_fd`; EEXIST when `to` is taken.
  virtual bool Link(int dir_fd, const std::string& from, const std::string& to,
                    Error* error) = 0;
  // unlinkat(2) of a file.
  virtual bool Remove(int dir_fd, const std::string& name, Error* error) = 0;
  // readlink(2).
  virtual bool ReadLink(const std::string& path, std::string* target,
                        Error* error) = 0;
  // flock(2) LOCK_EX, waiting.
  virtual bool LockExclusive(int fd, Error* error) = 0;
  virtual bool Close(int fd, Error* error) = 0;

  // Whether process `pid` exists (it may belong to another user).
  virtual bool ProcessExists(pid_t pid) = 0;
  virtual pid_t ProcessId() = 0;
  // How many cores this process may run on (its affinity), at least 1.
  virtual int AvailableCores() = 0;
  // Gives the calling thread a file descriptor table of its own, a copy of
  // the process's (unshare(2) CLONE_FILES), so that its opens and closes do
  // not wait on those of other threads. Descriptors it opens afterwards
  // exist for it alone and must be closed by it; those of the copy stay
  // valid. False, with nothing changed, where the system cannot.
  virtual bool UseOwnDescriptorTable(Error* error) = 0;
  // The calendar clock in whole seconds; -1 when it cannot be read.
  virtual std::time_t NowSeconds() = 0;
  // Waits until NowSeconds() has reached `second`, or at most as long as
  // that takes on the clock as it reads now (a clock set back meanwhile
  // does not keep it waiting longer). Returns at once for a second that
  // has come.
  virtual void WaitForSecond(std::time_t second) = 0;
  // The local time stamp "YYYYmmdd_HHMMSS" of `when`; false when it cannot
  // be converted or formatted.
  virtual bool LocalStamp(std::time_t when, std::string* stamp) = 0;
  // The monotonic clock in nanoseconds, for seeding.
  virtual std::uint64_t MonotonicNanoseconds() = 0;

 private:
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;
};

#endif  // OS_ENV_H_
