/*
 * Creates and opens pairs of named POSIX objects identified by one number: a shared-memory section
 * that both sides map and a semaphore used as an event to signal between them. The creator holds
 * an exclusive flock on the section's descriptor for as long as it keeps it open. That lock is how
 * a later creator tells a live section from one whose creator has gone; a leftover is removed with
 * its event and made again. Every failure reports the step and the errno through clt_shm_failure
 * and returns -1. Waits use an absolute deadline on the monotonic clock.
 */
#include "cltshm.h"

#include <errno.h>
#include <fcntl.h>
#include <semaphore.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "cltclock.h"

namespace {

constexpr char kSectionFormat[] = "/marlo_mmm_map%d";
constexpr char kEventFormat[] = "/marlo_mmm_evt%d";
// Owner and group: a server under another account of the group can open
// the objects; other local users cannot read the traffic.
constexpr mode_t kMode = 0660;
// Where the C library keeps a named semaphore, so that its mode can be
// set on an open file rather than through the umask.
constexpr char kSemaphoreDir[] = "/dev/shm/sem.";
// Events start unsignalled, so a wait blocks until the first post.
constexpr unsigned kNotSignalled = 0;

sem_t* as_sem(void* p) { return static_cast<sem_t*>(p); }

// Records the failing step and its errno and returns -1, so callers can return the call directly.
int32_t fail(clt_shm_failure* why, clt_shm_step step, int err) {
  why->step = step;
  why->err = err;
  return -1;
}

// A section whose creator has gone: its advisory lock is free. Its event
// goes with it. false when a live creator holds it.
bool clear_leftover(const char* section, const char* event) {
  // Opened without O_CREAT; ENOENT means the name has already gone, which counts as cleared.
  const int old = shm_open(section, O_RDWR | O_CLOEXEC, 0);
  if (old < 0) return errno == ENOENT;
  // The lock is only free when no creator still holds its descriptor open.
  const bool left = flock(old, LOCK_EX | LOCK_NB) == 0;
  if (left) {
    shm_unlink(section);
    sem_unlink(event);
  }
  close(old);
  return left;
}

int32_t create_section(const char* name, const char* event, uint32_t size, clt_shm_section* out,
                       clt_shm_failure* why) {
  // O_EXCL keeps an existing section from being reused silently.
  int fd = shm_open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0 && errno == EEXIST) {
    // A live creator holds the lock, so EEXIST is reported rather than taking its section over.
    if (!clear_leftover(name, event)) return fail(why, clt_shm_step::section, EEXIST);
    fd = shm_open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  }
  if (fd < 0) return fail(why, clt_shm_step::section, errno);
  // The lock is taken before the section is sized and opened to the group, so a probe by another
  // creator already finds it held; fchmod sets kMode exactly, whatever the umask.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fchmod(fd, kMode) != 0 || ftruncate(fd, size) != 0) {
    const int err = errno;
    // The half-made section is unlinked so it is not left behind.
    shm_unlink(name);
    close(fd);
    return fail(why, clt_shm_step::section, err);
  }
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) {
    const int err = errno;
    shm_unlink(name);
    close(fd);
    return fail(why, clt_shm_step::map, err);
  }
  out->fd = fd;
  out->view = static_cast<uint8_t*>(view);
  out->size = size;
  return 0;
}

// The event's mode, whatever the umask made of it.
int set_event_mode(const char* name) {
  char path[sizeof kSemaphoreDir + CLT_SHM_NAME_SIZE];
  // name + 1 skips the leading slash: the event /marlo_mmm_evt3 is found at
  // /dev/shm/sem.marlo_mmm_evt3.
  snprintf(path, sizeof path, "%s%s", kSemaphoreDir, name + 1);
  // O_NOFOLLOW makes a symbolic link at that path fail instead of having its target's mode
  // changed.
  const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  const int rc = fchmod(fd, kMode) == 0 ? 0 : errno;
  close(fd);
  return rc;
}

// The caller holds the section of the same number, so an event of that
// name is a leftover of a creator that has gone.
int32_t create_event(const char* name, clt_shm_event* out, clt_shm_failure* why) {
  sem_t* sem = sem_open(name, O_CREAT | O_EXCL, kMode, kNotSignalled);
  if (sem == SEM_FAILED && errno == EEXIST) {
    // The caller's lock on the section shows that no live creator owns this event, so it is
    // removed and made again.
    sem_unlink(name);
    sem = sem_open(name, O_CREAT | O_EXCL, kMode, kNotSignalled);
  }
  if (sem == SEM_FAILED) return fail(why, clt_shm_step::event, errno);
  const int err = set_event_mode(name);
  // If the mode cannot be set, the new semaphore is closed and its name removed.
  if (err != 0) {
    sem_close(sem);
    sem_unlink(name);
    return fail(why, clt_shm_step::event, err);
  }
  out->sem = sem;
  return 0;
}

}  // namespace

// Number 7 gives /marlo_mmm_map7 and /marlo_mmm_evt7, so a section and its event always share a
// number.
void clt_shmobj_names(int32_t number, char (&section)[CLT_SHM_NAME_SIZE], char (&event)[CLT_SHM_NAME_SIZE]) {
  snprintf(section, sizeof section, kSectionFormat, static_cast<int>(number));
  snprintf(event, sizeof event, kEventFormat, static_cast<int>(number));
}

int32_t clt_shmobj_create(int32_t number, uint32_t size, clt_shm_section* section, clt_shm_event* event,
                       clt_shm_failure* why) {
  char section_name[CLT_SHM_NAME_SIZE];
  char event_name[CLT_SHM_NAME_SIZE];
  clt_shmobj_names(number, section_name, event_name);
  if (create_section(section_name, event_name, size, section, why) != 0) return -1;
  // If the event fails, the section is undone: it is unmapped, unlinked and its lock released.
  if (create_event(event_name, event, why) != 0) {
    int32_t ignored = 0;
    clt_shmobj_close_section(section, section_name, &ignored);
    return -1;
  }
  return 0;
}

int32_t clt_shmobj_open(int32_t number, uint32_t size, clt_shm_section* section, clt_shm_event* event,
                          clt_shm_failure* why) {
  char section_name[CLT_SHM_NAME_SIZE];
  char event_name[CLT_SHM_NAME_SIZE];
  clt_shmobj_names(number, section_name, event_name);
  // Opening never creates; only the creator makes the objects.
  const int fd = shm_open(section_name, O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) return fail(why, clt_shm_step::section, errno);
  // A section smaller than the size asked for would fault on access.
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(size)) {
    // errno may still be 0 after a successful fstat of a section that is too small, so EINVAL is
    // reported then.
    const int err = errno != 0 ? errno : EINVAL;
    close(fd);
    return fail(why, clt_shm_step::map, err);
  }
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) {
    const int err = errno;
    close(fd);
    return fail(why, clt_shm_step::map, err);
  }
  section->fd = fd;
  section->view = static_cast<uint8_t*>(view);
  section->size = size;
  // Without O_CREAT, a missing event fails instead of creating one that no creator posts.
  sem_t* sem = sem_open(event_name, 0);
  if (sem == SEM_FAILED) {
    const int err = errno;
    int32_t ignored = 0;
    // A null name means the opener drops its mapping but never unlinks the creator's section.
    clt_shmobj_close_section(section, nullptr, &ignored);
    return fail(why, clt_shm_step::event, err);
  }
  event->sem = sem;
  return 0;
}

void clt_shmobj_unlink(int32_t number) {
  char section_name[CLT_SHM_NAME_SIZE];
  char event_name[CLT_SHM_NAME_SIZE];
  clt_shmobj_names(number, section_name, event_name);
  shm_unlink(section_name);
  sem_unlink(event_name);
}

int32_t clt_shmobj_close_section(clt_shm_section* section, const char* unlink_name, int32_t* err) {
  // A section already closed, with a null view, returns 0, so closing twice does nothing.
  if (section->view == nullptr) return 0;
  int32_t rc = 0;
  if (munmap(section->view, section->size) != 0) {
    *err = errno;
    rc = -1;
  }
  // Unlinked while the lock is still held: nobody takes it for a leftover.
  if (unlink_name != nullptr) shm_unlink(unlink_name);
  // Closing the descriptor releases the creator's flock.
  close(section->fd);
  section->view = nullptr;
  section->size = 0;
  section->fd = -1;
  return rc;
}

void clt_shmobj_close_event(clt_shm_event* event, const char* unlink_name) {
  if (event->sem == nullptr) return;
  sem_close(as_sem(event->sem));
  if (unlink_name != nullptr) sem_unlink(unlink_name);
  event->sem = nullptr;
}

// Each post adds one to the count, so a signal sent before the wait is kept, and each successful
// wait takes one.
int32_t clt_shmobj_signal(clt_shm_event* event, int32_t* err) {
  if (event->sem == nullptr) {
    *err = EBADF;
    return -1;
  }
  if (sem_post(as_sem(event->sem)) != 0) {
    *err = errno;
    return -1;
  }
  return 0;
}

clt_shmobj_wait_result clt_shmobj_wait(clt_shm_event* event, int64_t microseconds, int32_t* err) {
  if (event->sem == nullptr) {
    *err = EBADF;
    return clt_shmobj_wait_result::failed;
  }
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &end);
  // The deadline is now plus microseconds. For example, tv_nsec 900,000,000 plus 250,000 µs gives
  // nanos 1,150,000,000, which carries 1 second and leaves 150,000,000 ns.
  const int64_t nanos = end.tv_nsec + (microseconds % CLT_MICROS_PER_SECOND) * CLT_NANOS_PER_MICRO;
  end.tv_sec += static_cast<time_t>(microseconds / CLT_MICROS_PER_SECOND + nanos / (CLT_MICROS_PER_SECOND * CLT_NANOS_PER_MICRO));
  end.tv_nsec = static_cast<long>(nanos % (CLT_MICROS_PER_SECOND * CLT_NANOS_PER_MICRO));
  for (;;) {
    // The deadline is absolute, so a retry after EINTR keeps the same end time and a change to the
    // wall clock does not affect the wait.
    if (sem_clockwait(as_sem(event->sem), CLOCK_MONOTONIC, &end) == 0) return clt_shmobj_wait_result::signalled;
    if (errno == EINTR) continue;
    if (errno == ETIMEDOUT) return clt_shmobj_wait_result::timed_out;
    *err = errno;
    return clt_shmobj_wait_result::failed;
  }
}
