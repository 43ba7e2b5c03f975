/*
 * Serves settings files to callers by handle, with reads answered from memory and changes written
 * through to disk. OpenIniFile parses a file once, and all handles to the same canonical path
 * share one OpenFile with its document and stamp. Each change goes through Commit, which locks the
 * file, reads it again if its stamp differs, applies the change to a copy, writes that, and only
 * then makes the copy the document. What another process wrote therefore shows up here with the
 * next Commit, not with a read. The public methods hold m_lock throughout their work on this
 * state; Find, Read and Commit expect it to be held already.
 */
#include "IniStore.h"

#include "FileLock.h"
#include "IniFileManagerApi.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/stat.h>

namespace inifile {

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kMissing = 1;

// Where the settings file at `path` really lies when it is a link to be
// followed: one whose owner also owns the file it leads to (a settings file
// kept elsewhere by its owner). A link that leads to another user's file is
// never followed: a program run by the superuser with a user's folders would
// otherwise write wherever that user points it.
std::string FollowedLink(const std::string& path)
{
    // lstat looks at the link itself and stat at what it leads to, so the two owners can be
    // compared. A link that leads nowhere fails the stat and is not followed.
    struct stat link {};
    struct stat target {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) || ::stat(path.c_str(), &target) != 0 ||
        target.st_uid != link.st_uid)
        return std::string();
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return std::string();
    std::string followed = real;
    // realpath allocates its result when given no buffer, so it is copied and then freed here.
    std::free(real);
    return followed;
}

// The path other opens of the same file will also give: where a link to be
// followed leads, else the real folder and the file's own name (the file
// itself need not exist yet).
std::string CanonicalPath(const std::string& path)
{
    // OpenIniFile compares these paths as text to find a file that is already open, so two
    // spellings of one place must come out the same. "/a/../b/x.ini" becomes "/b/x.ini", and
    // "x.ini" gets the working folder in front. If the folder cannot be resolved, the path stays
    // as given.
    if (std::string followed = FollowedLink(path); !followed.empty())
        return followed;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real)
        return path;
    std::string canonical = real;
    std::free(real);
    // The root already ends in a slash, so "/x.ini" does not turn into "//x.ini".
    return (canonical == "/" ? canonical : canonical + "/") + name;
}

bool IsInside(const std::string& path, const std::string& folder)
{
    // The slash test keeps "/home/ab/x" out of "/home/a", though the text begins the same. The
    // size test comes first so that the index is within the path.
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// A new settings file in the user's own folders (the home folder, or the
// configuration folder XDG_CONFIG_HOME names) is the user's alone; one
// elsewhere, as in the all-users data folder, is there for every user to read.
mode_t NewFileMode(const std::string& canonicalPath)
{
    // Both variables are tried, and one that is unset, relative or not resolvable is passed over.
    // The folder is resolved because the settings path is too: a home folder reached through a
    // link would not match otherwise. The mode counts only for a file that does not exist yet, as
    // AttributesFor keeps that of an existing one.
    for (const char* variable : {"XDG_CONFIG_HOME", "HOME"}) {
        const char* folder = std::getenv(variable);
        if (!folder || folder[0] != '/')
            continue;
        char* real = ::realpath(folder, nullptr);
        if (!real)
            continue;
        const std::string canonicalFolder = real;
        std::free(real);
        if (canonicalFolder != "/" && IsInside(canonicalPath, canonicalFolder))
            return 0600;
    }
    return 0644;
}

// The result of a failed read or write of a file.
int32_t ResultOf(int error)
{
    // A refusal by permissions or a read-only file system is told apart from the rest, such as a
    // full disk, which is a plain failure.
    return error == EACCES || error == EPERM || error == EROFS ? INIFILE_E_ACCESSDENIED : INIFILE_E_FAIL;
}

// The text protocol: `needed` is always the size with the terminating zero;
// a buffer too small gets an empty text and -2.
int32_t CopyOut(const std::string& text, char* buffer, int32_t bufferSize, int32_t* needed, int32_t result)
{
    // At this size, adding the terminating zero would overflow the 32-bit `needed`.
    if (text.size() >= static_cast<size_t>(INT32_MAX)) {
        *needed = 0;
        return INIFILE_E_OUTOFMEMORY;
    }
    *needed = static_cast<int32_t>(text.size() + 1);
    // For "abc" `needed` is 4: a buffer of 3 gets an empty text and -2, one of 4 gets it all. Too
    // small outranks the caller's result, so a missing key with a long default gives -2 first and
    // 1 on the second call.
    if (bufferSize < *needed) {
        if (bufferSize > 0)
            buffer[0] = '\0';
        return INIFILE_BUFFER_TOO_SMALL;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return result;
}

bool BadBuffer(const char* buffer, int32_t bufferSize, const int32_t* needed)
{
    return !needed || bufferSize < 0 || (bufferSize > 0 && !buffer);
}

// A whole decimal number in 32 bits, with an optional sign and outer blanks.
bool ParseInt(const std::string& text, int32_t& value)
{
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    // Without this, a blank text would count as 0: strtoll reads no digits and stops at the
    // terminating zero, which the check below accepts.
    if (*begin == '\0')
        return false;
    char* end = nullptr;
    // strtoll reports overflow only through errno and never clears it, so an older error would
    // fail a good number.
    errno = 0;
    const long long parsed = std::strtoll(begin, &end, 10);
    while (*end == ' ' || *end == '\t')
        ++end;
    // "12x" fails because reading stops at the x, and "2147483648" because it is one past the
    // largest 32-bit value. `value` is untouched on failure.
    if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

} // namespace

// The pointer is good while m_lock is held and the handle stays in m_handles. An unknown or closed
// handle gives null.
IniStore::OpenFile* IniStore::Find(uint32_t handle) const
{
    const auto found = m_handles.find(handle);
    return found == m_handles.end() ? nullptr : found->second.get();
}

int32_t IniStore::Read(OpenFile& file)
{
    std::string bytes;
    FileStamp stamp;
    const int error = ReadWholeFile(file.path, kMaxFileBytes, bytes, &stamp);
    if (error == EFBIG) {
        m_lastError = file.path + ": the file is larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return INIFILE_E_MALFORMED;
    }
    if (error == kNotRegularFile) {
        m_lastError = file.path + ": not a regular file";
        return INIFILE_E_FAIL;
    }
    // A file that does not exist is no error: the bytes are empty, which parses to an empty
    // document, and the first Commit creates the file.
    if (error != 0 && error != ENOENT) {
        m_lastError = file.path + ": " + std::strerror(error);
        return ResultOf(error);
    }
    // Parsed aside, so a malformed file leaves the document in memory as it was. Document and
    // stamp are replaced together, since Commit takes an equal stamp to mean that the document
    // matches the disk.
    IniDocument document;
    std::string why;
    if (!document.Parse(bytes, why)) {
        m_lastError = file.path + ": " + why;
        return INIFILE_E_MALFORMED;
    }
    file.document = std::move(document);
    file.stamp = stamp;
    return kOk;
}

// `change` gets a copy of the document and returns kOk to have it written, or a failure code to
// drop it. It may run on settings just read again, so whatever depends on them, such as an array's
// count, must be looked up inside it. The caller's m_lock is held all the while, so during a wait
// for the file lock other calls that need m_lock wait too, even reads.
template <class Change>
int32_t IniStore::Commit(OpenFile& file, Change change)
{
    FileLock lock;
    LockWait wait = m_lockWait;
    // `wait` is a copy, so the zero limit holds for this try only and m_lockWait keeps the
    // configured one.
    if (file.lockedOut)
        wait.limit = std::chrono::milliseconds(0);
    if (const int error = lock.Acquire(file.path, wait); error != 0) {
        if (error != ETIMEDOUT && error != ECANCELED)
            return ResultOf(error);
        // Not worth a frozen window on every change: until the lock is won
        // again, later changes try once without waiting.
        file.lockedOut = true;
        m_lastError = file.path + ": another process keeps the file locked; the change is not written";
        return error == ECANCELED ? INIFILE_E_ABORT : INIFILE_E_BUSY;
    }
    file.lockedOut = false;
    // Compared only once the lock is held, as another writer could otherwise replace the file
    // between the check and the write. Skipping the read on an equal stamp saves parsing the file
    // for each change.
    if (lock.Stamp() != file.stamp) {
        // Written by someone else since this store last saw it.
        const int32_t read = Read(file);
        if (read != kOk)
            return read;
    }
    // The change works on a copy, so a refused change, a text too large or a failed write leaves
    // the document without it.
    IniDocument changed = file.document;
    const int32_t result = change(changed);
    if (result != kOk)
        return result;
    const std::string text = changed.Serialize(file.productName, file.version);
    // The same limit Parse and Read apply, so the store does not write a file it would refuse to
    // open.
    if (text.size() > kMaxFileBytes)
        return INIFILE_E_OUTOFMEMORY;
    FileStamp written;
    const int error = WriteFileAtomically(file.path, text, lock.AttributesFor(NewFileMode(file.path)), &written);
    if (error != 0)
        return ResultOf(error);
    // Only after the write has succeeded. Keeping the new file's stamp stops the next Commit from
    // taking this write for someone else's. The lock is released when `lock` goes out of scope,
    // after both are set.
    file.document = std::move(changed);
    file.stamp = written;
    return kOk;
}

void IniStore::SetLockWait(const LockWait& wait)
{
    std::lock_guard lock(m_lock);
    m_lockWait = wait;
}

int32_t IniStore::OpenIniFile(const char* path, const char* version, const char* productName, uint32_t* outHandle)
try {
    // Cleared first, so a failed open leaves 0, which no file ever has as its handle.
    if (outHandle)
        *outHandle = 0;
    if (!path || !*path || !outHandle)
        return INIFILE_E_INVALIDARG;
    std::lock_guard lock(m_lock);
    const std::string canonical = CanonicalPath(path);

    std::shared_ptr<OpenFile> file;
    // A file that is already open is shared as it is in memory, without reading it again. The
    // product name and version of its first open stay in use for the header, and those given now
    // are ignored.
    for (const auto& [handle, open] : m_handles)
        if (open->path == canonical)
            file = open;
    if (!file) {
        file = std::make_shared<OpenFile>();
        file->path = canonical;
        file->productName = productName ? productName : "";
        file->version = version ? version : "";
        // On failure the new OpenFile is dropped before any handle refers to it.
        if (const int32_t read = Read(*file); read != kOk)
            return read;
    }
    if (m_handles.size() >= 0xFFFFFFFEu)
        return INIFILE_E_OUTOFMEMORY;
    // The counter may wrap round, so 0 and numbers still in use are skipped. The limit above
    // leaves some number free, so the loop ends.
    do {
        ++m_lastHandle;  // 0 never names a file
    } while (m_lastHandle == 0 || m_handles.count(m_lastHandle));
    m_handles[m_lastHandle] = file;
    ++file->opens;
    *outHandle = m_lastHandle;
    return kOk;
} catch (const std::bad_alloc&) {
    return INIFILE_E_OUTOFMEMORY;
}

int32_t IniStore::WriteIniFile(uint32_t handle)
try {
    std::lock_guard lock(m_lock);
    OpenFile* file = Find(handle);
    if (!file)
        return INIFILE_E_INVALIDARG;
    // An empty change still takes the whole path through Commit: it picks up what others wrote,
    // writes the header afresh and creates a file that does not exist yet.
    return Commit(*file, [](IniDocument&) { return kOk; });
} catch (const std::bad_alloc&) {
    return INIFILE_E_OUTOFMEMORY;
}

int32_t IniStore::CloseIniFile(uint32_t handle, int32_t writeFlag)
try {
    std::lock_guard lock(m_lock);
    OpenFile* file = Find(handle);
    if (!file)
        return INIFILE_E_INVALIDARG;
    // A failed write is reported, yet the handle is closed all the same, so the caller must not
    // use it again after such a result.
    const int32_t result = writeFlag ? Commit(*file, [](IniDocument&) { return kOk; }) : kOk;
    // Counted down before the erase, because erasing the last handle destroys the OpenFile that
    // `file` points to.
    --file->opens;
    m_handles.erase(handle);
    return result;
} catch (const std::bad_alloc&) {
    return INIFILE_E_OUTOFMEMORY;
}

int32_t IniStore::DoesNodeExist(uint32_t handle, const char* key)
try {
    std::lock_guard lock(m_lock);
    const OpenFile* file = Find(handle);
    if (!file || !key)
        return 0;
    const auto path = IniDocument::SplitKey(key);
    // An array has no key under its bare name, so its item 0 stands for it: "A/List" exists when
    // section "A" holds "List[0]". The empty key is kept from the section lookup further down, as
    // the top section would always be found.
    if (path && (file->document.Find(path->section, path->name) ||
                 file->document.Find(path->section, IniDocument::ItemKey(path->name, 0))))
        return 1;
    // A section is a node too.
    return *key && file->document.FindSection(key) ? 1 : 0;
} catch (const std::bad_alloc&) {
    return 0;
}

int32_t IniStore::GetIniValueInt(uint32_t handle, const char* key, int32_t defaultValue, int32_t* outValue)
try {
    // From here on *outValue holds the default, so every later failure leaves the caller with a
    // usable number. A key that exists but holds no 32-bit number gives INIFILE_E_MALFORMED, not
    // the result for a missing key.
    if (!outValue)
        return INIFILE_E_INVALIDARG;
    *outValue = defaultValue;
    std::lock_guard lock(m_lock);
    const OpenFile* file = Find(handle);
    const auto path = key ? IniDocument::SplitKey(key) : std::nullopt;
    if (!file || !path)
        return INIFILE_E_INVALIDARG;
    const std::string* text = file->document.Find(path->section, path->name);
    if (!text)
        return kMissing;
    int32_t value = 0;
    if (!ParseInt(*text, value))
        return INIFILE_E_MALFORMED;  // the default stays
    *outValue = value;
    return kOk;
} catch (const std::bad_alloc&) {
    return INIFILE_E_OUTOFMEMORY;
}

int32_t IniStore::SetIniValueInt(uint32_t handle, const char* key, int32_t value)
{
    // Numbers are stored as decimal text, so -5 can be read back as a number or as "-5". The
    // temporary string lives until the call returns.
    return SetIniValueStr(handle, key, std::to_string(value).c_str());
}

int32_t IniStore::GetIniValueStr(uint32_t handle, const char* key, const char* defaultValue, char* buffer,
                                 int32_t bufferSize, int32_t* needed)
try {
    if (BadBuffer(buffer, bufferSize, needed))
        return INIFILE_E_INVALIDARG;
    *needed = 0;
    std::lock_guard lock(m_lock);
    const OpenFile* file = Find(handle);
    const auto path = key ? IniDocument::SplitKey(key) : std::nullopt;
    if (!file || !path)
        return INIFILE_E_INVALIDARG;
    const std::string* text = file->document.Find(path->section, path->name);
    if (text)
        return CopyOut(*text, buffer, bufferSize, needed, kOk);
    // A null default counts as an empty text. The result is 1 even when the default equals a value
    // that could have been stored.
    return CopyOut(defaultValue ? defaultValue : "", buffer, bufferSize, needed, kMissing);
} catch (const std::bad_alloc&) {
    return INIFILE_E_OUTOFMEMORY;
}

int32_t IniStore::SetIniValueStr(uint32_t handle, const char* key, const char* value)
try {
    std::lock_guard lock(m_lock);
    OpenFile* file = Find(handle);
    const auto path = key ? IniDocument::SplitKey(key) : std::nullopt;
    // Checked before Commit, since Parse refuses a whole file for one malformed byte sequence: a
    // single bad value would make all its settings unreadable.
    if (!file || !path || !value || !IsValidUtf8(value))
        return INIFILE_E_INVALIDARG;
    return Commit(*file, [&](IniDocument& document) {
        document.Set(path->section, path->name, value);
        return kOk;
    });
} catch (const std::bad_alloc&) {
    return INIFILE_E_OUTOFMEMORY;
}

int32_t IniStore::GetKeyCount(uint32_t handle, const char* section, int32_t* outCount)
try {
    if (!outCount)
        return INIFILE_E_INVALIDARG;
    *outCount = 0;
    std::lock_guard lock(m_lock);
    const OpenFile* file = Find(handle);
    if (!file || !section)
        return INIFILE_E_INVALIDARG;
    // The section name goes to the lookup as it is, without SplitKey, and "" names the top
    // section, which is always there. Array items count one by one: a list of three adds 3.
    const Section* found = file->document.FindSection(section);
    if (!found)
        return kMissing;
    for (const Entry& entry : found->entries)
        *outCount += entry.IsComment() ? 0 : 1;
    return kOk;
} catch (const std::bad_alloc&) {
    return INIFILE_E_OUTOFMEMORY;
}

int32_t IniStore::GetKeyNameAt(uint32_t handle, const char* section, int32_t index, char* buffer,
                               int32_t bufferSize, int32_t* needed)
try {
    if (BadBuffer(buffer, bufferSize, needed))
        return INIFILE_E_INVALIDARG;
    *needed = 0;
    std::lock_guard lock(m_lock);
    const OpenFile* file = Find(handle);
    if (!file || !section || index < 0)
        return INIFILE_E_INVALIDARG;
    const Section* found = file->document.FindSection(section);
    if (!found)
        return INIFILE_E_INVALIDARG;
    // Counts as GetKeyCount does, so indexes run from 0 to that count less one. With a comment, A,
    // a comment and B, index 1 is B. Unlike there, a missing section is an invalid argument here,
    // as no index fits it. Names of array items come out with their index, as "List[0]".
    int32_t at = 0;
    for (const Entry& entry : found->entries) {
        if (entry.IsComment())
            continue;
        if (at++ == index)
            return CopyOut(entry.key, buffer, bufferSize, needed, kOk);
    }
    return INIFILE_E_INVALIDARG;
} catch (const std::bad_alloc&) {
    return INIFILE_E_OUTOFMEMORY;
}

int32_t IniStore::GetArrayCount(uint32_t handle, const char* key, int32_t* outCount)
try {
    if (!outCount)
        return INIFILE_E_INVALIDARG;
    *outCount = 0;
    // An array that does not exist is not an error: it has count 0 and the result is kOk.
    std::lock_guard lock(m_lock);
    const OpenFile* file = Find(handle);
    const auto path = key ? IniDocument::SplitKey(key) : std::nullopt;
    if (!file || !path)
        return INIFILE_E_INVALIDARG;
    *outCount = file->document.GetArrayCount(path->section, path->name);
    return kOk;
} catch (const std::bad_alloc&) {
    return INIFILE_E_OUTOFMEMORY;
}

int32_t IniStore::SetArrayCount(uint32_t handle, const char* key, int32_t count)
try {
    std::lock_guard lock(m_lock);
    OpenFile* file = Find(handle);
    const auto path = key ? IniDocument::SplitKey(key) : std::nullopt;
    if (!file || !path || count < 0 || count > kMaxArrayCount)
        return INIFILE_E_INVALIDARG;
    return Commit(*file, [&](IniDocument& document) {
        // Counted inside the change, on what the file holds now. From 2 items to 4, items 2 and 3
        // are added empty; from 4 to 1 the loop does nothing and the truncation does the work. An
        // item 3 left behind a gap is emptied too when the array grows over it.
        const int32_t current = document.GetArrayCount(path->section, path->name);
        for (int32_t i = current; i < count; ++i)
            document.Set(path->section, IniDocument::ItemKey(path->name, i), "");
        // Items past the count go, stray ones behind a gap included.
        document.TruncateArray(path->section, path->name, count);
        return kOk;
    });
} catch (const std::bad_alloc&) {
    return INIFILE_E_OUTOFMEMORY;
}

int32_t IniStore::GetArrayItemAt(uint32_t handle, const char* key, int32_t index, char* buffer,
                                 int32_t bufferSize, int32_t* needed)
try {
    if (BadBuffer(buffer, bufferSize, needed))
        return INIFILE_E_INVALIDARG;
    *needed = 0;
    std::lock_guard lock(m_lock);
    const OpenFile* file = Find(handle);
    const auto path = key ? IniDocument::SplitKey(key) : std::nullopt;
    // The count check also makes the dereference below sound: each index under the count was found
    // by Find, and m_lock keeps the document from changing in between.
    if (!file || !path || index < 0 || index >= file->document.GetArrayCount(path->section, path->name))
        return INIFILE_E_INVALIDARG;
    return CopyOut(*file->document.Find(path->section, IniDocument::ItemKey(path->name, index)), buffer, bufferSize,
                   needed, kOk);
} catch (const std::bad_alloc&) {
    return INIFILE_E_OUTOFMEMORY;
}

int32_t IniStore::SetArrayItemAt(uint32_t handle, const char* key, int32_t index, const char* value)
try {
    std::lock_guard lock(m_lock);
    OpenFile* file = Find(handle);
    const auto path = key ? IniDocument::SplitKey(key) : std::nullopt;
    if (!file || !path || !value || !IsValidUtf8(value) || index < 0 || index >= kMaxArrayCount)
        return INIFILE_E_INVALIDARG;
    // The upper bound was checked before, but the count only here, where the document is current.
    // With 3 items, index 3 appends and 4 is refused, and Commit then returns before it writes
    // anything.
    return Commit(*file, [&](IniDocument& document) {
        // An index one past the end appends; further out would leave a gap.
        if (index > document.GetArrayCount(path->section, path->name))
            return INIFILE_E_INVALIDARG;
        document.Set(path->section, IniDocument::ItemKey(path->name, index), value);
        return kOk;
    });
} catch (const std::bad_alloc&) {
    return INIFILE_E_OUTOFMEMORY;
}

int32_t IniStore::RemoveArrayItemAt(uint32_t handle, const char* key, int32_t index)
try {
    std::lock_guard lock(m_lock);
    OpenFile* file = Find(handle);
    const auto path = key ? IniDocument::SplitKey(key) : std::nullopt;
    if (!file || !path || index < 0)
        return INIFILE_E_INVALIDARG;
    return Commit(*file, [&](IniDocument& document) {
        const int32_t count = document.GetArrayCount(path->section, path->name);
        if (index >= count)
            return INIFILE_E_INVALIDARG;
        // Each later value moves down one index and the last item is dropped after the loop.
        // Removing 1 from a, b, c, d gives a, c, d, d and then a, c, d. Going upwards matters, as
        // each value must be copied before it is overwritten. Keys keep their places in the file
        // and just the values move.
        for (int32_t i = index; i + 1 < count; ++i)
            document.Set(path->section, IniDocument::ItemKey(path->name, i),
                         *document.Find(path->section, IniDocument::ItemKey(path->name, i + 1)));
        document.Remove(path->section, IniDocument::ItemKey(path->name, count - 1));
        return kOk;
    });
} catch (const std::bad_alloc&) {
    return INIFILE_E_OUTOFMEMORY;
}

std::string IniStore::GetLastError() const
{
    // Returned as a copy, since a later call may replace the text once m_lock is released. It is
    // set by Read's failures and by a lock that Commit gave up waiting for, and a success does not
    // clear it.
    std::lock_guard lock(m_lock);
    return m_lastError;
}

} // namespace inifile
