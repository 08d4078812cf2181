// The sanitizer runtimes' options, compiled into every program of ours that
// keeps a sanitizer (cmake/Sanitizers.cmake, orvane_sanitizer_options), so
// that a program checks the same way however it is started: by CTest, by
// the scripts, or by hand from the build folder. An option set in the
// environment (ASAN_OPTIONS and the rest) is read after these and wins for
// the flags it names; scripts/fuzz.sh adds its own that way.
//
// The runtime of clang 14 (and of g++ 12, from the same source) keeps its
// own record of each dynamic TLS block, the thread-local storage that
// glibc allocates on a thread's first use of a module loaded at run time
// (pixkit's OpenImageIO module and its tree of libraries, for one). It
// learns a block's bounds by guessing glibc's layout from the block's
// address: a block that starts 16 bytes past a 4 KiB boundary is taken to
// follow a header of glibc 2.19, {size, start}. Since glibc 2.25 a block is
// an ordinary allocation of ours, so under AddressSanitizer those 16 bytes
// are the allocator's own chunk header, read as an address range of
// hundreds of gigabytes. LeakSanitizer then scans that range at exit and
// dies ("Tracer caught signal 11"; ThreadSanitizer would clear the same
// range's shadow). Where a block lands depends on what the process
// allocated before it, so the same program passes on one machine and
// fails on another. intercept_tls_get_addr=0 stops the runtime keeping
// that record, and with it the guess. Leak checking loses nothing by it:
// the blocks are allocations of the dynamic loader's, which LeakSanitizer
// still finds and scans as roots without that record, so memory held only
// by a thread-local of such a module is still no leak. The
// Sanitize build's LeakSanitizer.* tests (tests/sanitizers/) make a block
// at that very address, hold memory only through it, and plant a leak
// beside it, which must be reported.

#ifndef ORVANE_SANITIZER_FILES
#error "ORVANE_SANITIZER_FILES names the folder of the suppression files"
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANE_ADDRESS_SANITIZER 1
#endif
#if __has_feature(thread_sanitizer)
#define ORVANE_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_ADDRESS_SANITIZER 1
#endif
#if defined(__SANITIZE_THREAD__)
#define ORVANE_THREAD_SANITIZER 1
#endif

// Each runtime asks for its defaults through a function of this name, which
// it declares weak; these are the program's own.
#define ORVANE_RUNTIME_OPTIONS(runtime) extern "C" __attribute__((visibility("default"), used)) const char *runtime()

#if defined(ORVANE_ADDRESS_SANITIZER)
// Every finding ends the program (abort_on_error, so a death test sees it
// as a crash); leaks are checked at exit; beyond the defaults, string
// functions check the whole string they are handed, locals are checked for
// use after their function returned, and global constructors for reading a
// global another one has yet to make.
ORVANE_RUNTIME_OPTIONS(__asan_default_options) {
    return "detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:"
           "check_initialization_order=1:intercept_tls_get_addr=0";
}

ORVANE_RUNTIME_OPTIONS(__lsan_default_options) {
    return "suppressions=\"" ORVANE_SANITIZER_FILES "/lsan.supp\":print_suppressions=0";
}

ORVANE_RUNTIME_OPTIONS(__ubsan_default_options) {
    return "print_stacktrace=1:halt_on_error=1:suppressions=\"" ORVANE_SANITIZER_FILES "/ubsan.supp\"";
}
#endif

#if defined(ORVANE_THREAD_SANITIZER)
// Any report ends the run; deadlock reports give both stacks, and each
// thread keeps a longer history of its accesses than the default, for the
// second stack of a race.
ORVANE_RUNTIME_OPTIONS(__tsan_default_options) {
    return "halt_on_error=1:second_deadlock_stack=1:history_size=4:intercept_tls_get_addr=0:"
           "suppressions=\"" ORVANE_SANITIZER_FILES "/tsan.supp\"";
}
#endif
