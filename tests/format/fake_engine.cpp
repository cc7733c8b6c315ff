// Stand-ins for the engine library that misbehave in one way each, chosen by
// FAKE_MODE at build time.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#define FAKE_ZERO_LONG_MESSAGE 1
#define FAKE_ONE_WITHOUT_TARGET 2
#define FAKE_OTHER_RESULT 3
#define FAKE_THROWS 4
#define FAKE_NO_EXPORT 5
#define FAKE_MESSAGE_FROM_ENVIRONMENT 6

#if FAKE_MODE == FAKE_NO_EXPORT
extern "C" __attribute__((visibility("default"))) int32_t SomethingElse() { return 1; }
#else
extern "C" __attribute__((visibility("default"))) int32_t GetFormatedCssText(
    const char*, const char* target, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
    int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
    int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
    const char*, const char*, char* message, int32_t* message_size, int32_t* row, int32_t* column) {
#if FAKE_MODE == FAKE_ZERO_LONG_MESSAGE
  // Fills the whole buffer with no NUL at all.
  const char text[] = "  Engine says: ";
  std::memset(message, 'x', static_cast<size_t>(*message_size));
  std::memcpy(message, text, sizeof text - 1);
  return 0;
#elif FAKE_MODE == FAKE_ONE_WITHOUT_TARGET
  (void)message;
  ::unlink(target);
  return 1;
#elif FAKE_MODE == FAKE_OTHER_RESULT
  (void)target;
  (void)message;
  return 7;
#elif FAKE_MODE == FAKE_THROWS
  (void)target;
  (void)message;
  throw std::runtime_error("inside the engine");
#elif FAKE_MODE == FAKE_MESSAGE_FROM_ENVIRONMENT
  // FAKE_ENGINE="row column message": fails with that message and place,
  // when the source holds FAKE_ENGINE_WHEN (or always, without it).
  if (const char* when = std::getenv("FAKE_ENGINE_WHEN")) {
    char text[4096] = {};
    if (FILE* f = std::fopen(target, "rb")) {
      text[std::fread(text, 1, sizeof text - 1, f)] = '\0';
      std::fclose(f);
    }
    if (!std::strstr(text, when)) return 1;
  }
  const char* spec = std::getenv("FAKE_ENGINE");
  char* rest = nullptr;
  *row = static_cast<int32_t>(std::strtol(spec, &rest, 10));
  *column = static_cast<int32_t>(std::strtol(rest, &rest, 10));
  std::strncpy(message, rest + 1, static_cast<size_t>(*message_size) - 1);
  return 0;
#endif
  (void)message_size;
  (void)row;
  (void)column;
}
#endif
