# The program's handlers of int 23h (Ctrl-C, Ctrl-Break) and int 24h
# (critical errors). DOS calls int 23h from inside one of the program's own
# int 21h calls, with the registers and the stack of that call; the handler
# reloads DS = ES with the data segment that crt0.S keeps in the code
# segment and calls OnBreakInterrupt, which normally ends the program. When
# it returns the handler irets and DOS resumes the interrupted call,
# ignoring the break.
    .code16
    .text
    .globl BreakHandler
BreakHandler:
    pushal
    pushw %ds
    pushw %es
    movw %cs:g_unDataSegment, %ax
    movw %ax, %ds
    movw %ax, %es
    movzwl %sp, %esp
    cld
    calll OnBreakInterrupt
    popw %es
    popw %ds
    popal
    iret

# Answers every critical error with Fail (AL = 3, DOS 3.1 and later): the
# DOS call that met the error fails with an error code, and DOS asks no
# "Abort, Retry, Fail?". Where DOS does not allow Fail it takes it as Abort.
    .globl CriticalErrorHandler
CriticalErrorHandler:
    movb $3, %al
    iret
