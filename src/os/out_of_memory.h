#ifndef OS_OUT_OF_MEMORY_H_
#define OS_OUT_OF_MEMORY_H_

// What a program of Varneth does when memory runs out: a std::bad_alloc
// that no caller handles, on the main thread or on any other, would end it
// with an abort and no word. Once Install() has run, such a program says
// "错误：内存不足，程序无法继续运行" on standard error instead and exits with
// kExitOutOfMemory at once. Exceptions that a caller handles (the generate
// command's guard, say) are untouched, and any other exception that
// nobody handles still aborts as before.
class OutOfMemory {
 public:
  // The exit status of a program that ran out of memory.
  static constexpr int kExitOutOfMemory = 3;

  // Installs the handler for the whole process; call first thing in main.
  static void Install();

 private:
  OutOfMemory() = delete;
  OutOfMemory(const OutOfMemory&) = delete;
  OutOfMemory& operator=(const OutOfMemory&) = delete;
};

#endif  // OS_OUT_OF_MEMORY_H_
