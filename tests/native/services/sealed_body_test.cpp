// Bodies in sealed memory files: every size comes back byte for byte, and a
// sealed file can no longer be written, grown, shrunk or mapped for writing.
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/services/sealed_body.h"

namespace dw::test {
namespace {

using services::SealedBodyWriter;

std::string bytes_of(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 4096) & 0xff);
  return s;
}

std::string read_fd(int fd, std::size_t n) {
  std::string out(n, '\0');
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = pread(fd, out.data() + got, n - got, static_cast<off_t>(got));
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  out.resize(got);
  return out;
}

// The piece holds exactly `body`, at its size, and carries every seal.
void expect_sealed_piece(const ipc::SealedBody& sealed, const std::string& body) {
  ASSERT_TRUE(sealed.fd);
  EXPECT_EQ(sealed.size, body.size());
  struct stat st {};
  ASSERT_EQ(fstat(sealed.fd.get(), &st), 0);
  EXPECT_EQ(static_cast<std::size_t>(st.st_size), body.size());
  EXPECT_TRUE(services::is_sealed(sealed.fd.get()));
  EXPECT_EQ(read_fd(sealed.fd.get(), body.size() + 1), body);
}

TEST(sealed_body, EverySizeComesBackWholeAndSealed) {
  const long page = sysconf(_SC_PAGESIZE);
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t(page - 1), std::size_t(page),
                           std::size_t(page + 1), std::size_t(3 * page), std::size_t(16 << 20) + 7}) {
    SCOPED_TRACE(size);
    std::string body = bytes_of(size);
    SealedBodyWriter writer;
    // In pieces of odd sizes, as libcurl hands them over.
    for (std::size_t at = 0; at < size;) {
      std::size_t n = std::min<std::size_t>(size - at, 7919 + at % 4099);
      writer.append(body.data() + at, n);
      at += n;
    }
    EXPECT_EQ(writer.size(), size);
    expect_sealed_piece(writer.seal(), body);
    EXPECT_EQ(writer.size(), 0u);
  }
}

TEST(sealed_body, APreparedFileHoldsExactlyTheBytesSealedIntoIt) {
  const std::size_t capacity = 64 << 10;
  // Shorter than the file's memory (the rest is cut off), as long, longer (it grows), empty.
  for (std::size_t size : {std::size_t{1}, capacity - 1, capacity, capacity + 4097, std::size_t{0}}) {
    SCOPED_TRACE(size);
    std::string text = bytes_of(size);
    std::vector<std::uint8_t> body(text.begin(), text.end());
    ipc::SealedBody sealed = services::seal_bytes_into(services::prepare_body_file(capacity), body);
    expect_sealed_piece(sealed, text);
    EXPECT_LT(pwrite(sealed.fd.get(), "x", 1, 0), 0);
  }
  EXPECT_THROW(services::seal_bytes_into(ipc::UniqueFd(), {1, 2}), std::runtime_error);
}

// The system may refuse to seal a file for a while (its memory held by the
// kernel, here: a writable mapping of it). A prepared file that cannot be
// sealed costs a fresh one, not the page's request.
TEST(sealed_body, APreparedFileThatCannotBeSealedGivesWayToAFreshOne) {
  ipc::UniqueFd prepared = services::prepare_body_file(4096);
  void* held = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, prepared.get(), 0);
  ASSERT_NE(held, MAP_FAILED);
  ASSERT_NE(fcntl(prepared.get(), F_ADD_SEALS, F_SEAL_WRITE), 0) << "the mapping did not hold the file";
  ASSERT_EQ(errno, EBUSY);
  const int prepared_fd = prepared.get();
  ipc::SealedBody sealed = services::seal_bytes_into(std::move(prepared), {'o', 'k'});
  expect_sealed_piece(sealed, "ok");
  EXPECT_NE(sealed.fd.get(), prepared_fd);
  munmap(held, 4096);
}

TEST(sealed_body, ASealedFileRefusesEveryChange) {
  SealedBodyWriter writer;
  writer.append("abc", 3);
  EXPECT_EQ(writer.read_back(), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
  ipc::SealedBody sealed = writer.seal();
  int fd = sealed.fd.get();
  EXPECT_LT(pwrite(fd, "x", 1, 0), 0);
  EXPECT_LT(pwrite(fd, "x", 1, 3), 0);
  EXPECT_NE(ftruncate(fd, 1), 0);
  EXPECT_NE(ftruncate(fd, 4096), 0);
  EXPECT_EQ(mmap(nullptr, 3, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0), MAP_FAILED);
  EXPECT_NE(fcntl(fd, F_ADD_SEALS, 0), 0);  // the seals themselves are sealed
  // A descriptor passed on carries the seals with it.
  int copy = dup(fd);
  EXPECT_TRUE(services::is_sealed(copy));
  close(copy);
  EXPECT_EQ(read_fd(fd, 3), "abc");
  EXPECT_THROW(writer.append("d", 1), std::runtime_error);
  EXPECT_THROW(writer.seal(), std::runtime_error);
}

TEST(sealed_body, AnUnsealedFileIsNotTakenForSealed) {
  int fd = memfd_create("probe", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(services::is_sealed(fd));
  ASSERT_EQ(fcntl(fd, F_ADD_SEALS, F_SEAL_GROW), 0);
  EXPECT_FALSE(services::is_sealed(fd));  // one seal is not all of them
  close(fd);
}

}  // namespace
}  // namespace dw::test
