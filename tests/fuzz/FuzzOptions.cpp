// The address checker's settings for every fuzz target, built into each one so
// that a run by hand behaves as the test command's run. ASAN_OPTIONS still
// overrides them.
//
// The parsers build every key name through wxString::Format, whose buffer is
// a fresh 4 KB allocation each time. With the checker's defaults each such
// allocation was filled byte by byte and, once freed, held back in a 256 MB
// quarantine, so that every allocation touched new pages: most of a target's
// time went to the page faults and the filling, and some targets managed only
// a few inputs a second. A 16 MB quarantine still catches a use after free
// within one input of the size these targets take. Allocation and free
// stacks four frames deep, instead of thirty, halve the time of the targets
// that allocate most (the whole disposition parser's) and still name the
// caller of a faulty allocation; a run by hand with ASAN_OPTIONS gives more.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=16:max_malloc_fill_size=0:malloc_context_size=4";
}
