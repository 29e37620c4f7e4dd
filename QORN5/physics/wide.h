#pragma once
// Whether the loops compiled for the wider registers may run here: asked once at load by each
// user of such loops, so that every run of the process takes the same form.
#if defined(__GNUC__) && defined(__x86_64__)
inline bool ProcessorHasAvx() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx");
}
#endif
