// A module for the loader's refusal: it loads, but has no DllMain for the loader to call.
extern "C" __attribute__((visibility("default"))) int answerWithoutAnEntryPoint() { return 42; }
