/* Included first in every file of the Linux download (Tcl/Tk's, FFmpeg's and the program's), for
   x86_64 and for arm64: glibc 2.29 gave exp, exp2, log, log2 and pow new symbol versions, which a
   C library older than 2.29 lacks.
   The programs call them by their older versions, which every glibc since has kept, so that they
   run on glibc 2.28 (UOS V20, deepin 20, Kylin V10) as well as on every newer one. */
#if defined(__x86_64__)
#define VANTREL_OLD_GLIBC "GLIBC_2.2.5"
#elif defined(__aarch64__)
#define VANTREL_OLD_GLIBC "GLIBC_2.17"
#endif
/* Assembler sources get this file too (FFmpeg's for arm64): the directives are C. */
#if defined(VANTREL_OLD_GLIBC) && !defined(__ASSEMBLER__)
__asm__(".symver exp,exp@" VANTREL_OLD_GLIBC);
__asm__(".symver exp2,exp2@" VANTREL_OLD_GLIBC);
__asm__(".symver log,log@" VANTREL_OLD_GLIBC);
__asm__(".symver log2,log2@" VANTREL_OLD_GLIBC);
__asm__(".symver pow,pow@" VANTREL_OLD_GLIBC);
#endif
