# The sanitizer runtimes' options for every test of a KORVEL_SANITIZE build; tests add
# KORVEL_SANITIZER_ENV to their ENVIRONMENT. Programs the tests start inherit it.
#
# ASan: a report ends the test. Allocation stacks are kept two frames deep (the
# allocator and its direct caller), so that a suppression naming a library applies only
# to what that library's own code allocated, never to an allocation of ours reached from
# inside it. For a leak's whole stack, run a test by hand with
# ASAN_OPTIONS=malloc_context_size=30:fast_unwind_on_malloc=0.
# No fake stacks for use after return: the engine's garbage collector scans the real
# stack for pointers and would free what only a fake frame still holds.
set(KORVEL_SANITIZER_ENV
  "ASAN_OPTIONS=detect_leaks=1:malloc_context_size=2:detect_stack_use_after_return=0:check_initialization_order=1:strict_init_order=1:abort_on_error=0"
  "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/ubsan.supp:print_stacktrace=1:halt_on_error=1")
