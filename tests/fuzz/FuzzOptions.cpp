// The address checker's settings for every fuzz target, built into each one so
// that a run by hand behaves as the test command's run. ASAN_OPTIONS still
// overrides them.
//
// With the checker's defaults every allocation was filled byte by byte and,
// once freed, held back in a 256 MB quarantine, so that every allocation
// touched new pages: most of a target's time went to the page faults and the
// filling. A 4 MB quarantine (measured: a 16 MB one costs the disposition
// parser's target more than a third of its speed) still holds the thousands
// of allocations of the last input or so, where a use after free of these
// targets would be. Allocation and free stacks four frames deep, instead of
// thirty, still name the caller of a faulty allocation; a run by hand with
// ASAN_OPTIONS gives more.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=4:max_malloc_fill_size=0:malloc_context_size=4";
}
