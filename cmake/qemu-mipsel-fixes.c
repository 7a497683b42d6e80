/* Preloaded into every mipsel program that runs under qemu-user (see mipsel-linux-gnu.cmake).
 * It makes up for two things in which qemu-user 7.2 differs from the box's kernel; it is
 * never built for, or present on, a box. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

/* Native programs started from here must not see the preload. */
__attribute__((constructor)) static void forgetPreload(void)
{
    unsetenv("LD_PRELOAD");
}

/* qemu hands waitid(P_PIDFD) to the kernel, which accepts it, but refuses
 * clone(CLONE_PIDFD): Qt's process launcher trusts the first and then starts no process.
 * Answering the probe as a kernel without pidfds makes Qt fork the classic way. */
long syscall(long number, ...)
{
    static long (*next)(long, ...);
    long a[7];
    va_list ap;
    va_start(ap, number);
    for (int i = 0; i < 7; ++i)
        a[i] = va_arg(ap, long);
    va_end(ap);
    if (number == SYS_waitid && a[0] == P_PIDFD) {
        errno = EINVAL;
        return -1;
    }
    if (!next)
        next = (long (*)(long, ...))dlsym(RTLD_NEXT, "syscall");
    return next(number, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
}

/* QtWebKit's garbage collector takes its register snapshot with _setjmp into a buffer
 * that is only 4-byte aligned, so glibc's 8-byte stores of the FPU registers are
 * unaligned. The box's kernel completes unaligned accesses; qemu raises SIGBUS. An
 * aligned buffer goes to glibc; an unaligned one is filled here in glibc's o32 layout,
 * the FPU registers through an aligned slot on the stack. The collector only reads the
 * snapshot; nothing jumps back to it. */
__asm__("    .text\n"
        "    .globl  _setjmp\n"
        "    .type   _setjmp, @function\n"
        "    .ent    _setjmp\n"
        "    .set    noreorder\n"
        "_setjmp:\n"
        "    .cpload $25\n"
        "    andi    $8, $4, 7\n"
        "    bnez    $8, 1f\n"
        "    nop\n"
        "    lw      $25, %call16(__sigsetjmp)($28)\n"
        "    jr      $25\n"
        "    move    $5, $0\n" /* no signal mask, as glibc's _setjmp */
        "1:  sw      $31, 0($4)\n"
        "    sw      $29, 4($4)\n"
        "    sw      $16, 8($4)\n"
        "    sw      $17, 12($4)\n"
        "    sw      $18, 16($4)\n"
        "    sw      $19, 20($4)\n"
        "    sw      $20, 24($4)\n"
        "    sw      $21, 28($4)\n"
        "    sw      $22, 32($4)\n"
        "    sw      $23, 36($4)\n"
        "    sw      $30, 40($4)\n"
        "    sw      $28, 44($4)\n"
        "    addiu   $29, $29, -8\n"
        "    sdc1    $f20, 0($29)\n"
        "    lw      $8, 0($29)\n"
        "    lw      $9, 4($29)\n"
        "    sw      $8, 56($4)\n"
        "    sw      $9, 60($4)\n"
        "    sdc1    $f22, 0($29)\n"
        "    lw      $8, 0($29)\n"
        "    lw      $9, 4($29)\n"
        "    sw      $8, 64($4)\n"
        "    sw      $9, 68($4)\n"
        "    sdc1    $f24, 0($29)\n"
        "    lw      $8, 0($29)\n"
        "    lw      $9, 4($29)\n"
        "    sw      $8, 72($4)\n"
        "    sw      $9, 76($4)\n"
        "    sdc1    $f26, 0($29)\n"
        "    lw      $8, 0($29)\n"
        "    lw      $9, 4($29)\n"
        "    sw      $8, 80($4)\n"
        "    sw      $9, 84($4)\n"
        "    sdc1    $f28, 0($29)\n"
        "    lw      $8, 0($29)\n"
        "    lw      $9, 4($29)\n"
        "    sw      $8, 88($4)\n"
        "    sw      $9, 92($4)\n"
        "    sdc1    $f30, 0($29)\n"
        "    lw      $8, 0($29)\n"
        "    lw      $9, 4($29)\n"
        "    sw      $8, 96($4)\n"
        "    sw      $9, 100($4)\n"
        "    addiu   $29, $29, 8\n"
        "    sw      $0, 104($4)\n" /* __mask_was_saved */
        "    jr      $31\n"
        "    move    $2, $0\n"
        "    .set    reorder\n"
        "    .end    _setjmp\n"
        "    .size   _setjmp, .-_setjmp\n");
