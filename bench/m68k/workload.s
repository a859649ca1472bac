| A fixed 68000 program shaped like a replay routine's inner loops, to time
| 68000 cores on: a walk down a table of words that mixes each into running
| sums (MOVE, ADD, EOR, ANDI, CMP, Bcc, NEG, LSL, MULU, SWAP, DBRA) and
| stores a word per entry, then a subroutine that saves its registers
| (MOVEM), rotates a sum into another (ROR) and returns (RTS). 5,000 passes,
| then a word written to $F00000 ends the run; the registers, the RAM and the
| cycle count it leaves are the same on every correct core. (The adds are
| words: one widely used core gives ADD.L Dn,Dn six cycles, not eight.)
    .text
    .globl  start
start:
    move.l  #5000-1,%d6         | passes
    moveq   #1,%d1
    moveq   #0,%d2
    move.l  #0x12345678,%d3
    moveq   #0,%d4
    moveq   #0,%d5
pass:
    lea     table(%pc),%a0
    lea     0x20000,%a1
    move.w  #255,%d7
walk:
    move.w  (%a0)+,%d0
    add.w   %d0,%d1
    eor.w   %d1,%d2
    andi.w  #0x3ff,%d2
    cmp.w   %d2,%d0
    bcs.s   1f
    neg.w   %d0
1:  lsl.w   #2,%d0
    mulu.w  %d0,%d3
    swap    %d3
    add.w   %d1,%d3
    move.w  %d3,(%a1)+
    add.w   %d3,%d4
    dbra    %d7,walk
    bsr.s   mix
    subq.l  #1,%d6
    bpl.s   pass
    move.w  #1,0xf00000         | the end
    bra.s   .
mix:
    movem.l %d0-%d3/%a0-%a1,-(%sp)
    moveq   #63,%d0
2:  ror.l   #3,%d4
    add.w   %d4,%d5
    dbra    %d0,2b
    movem.l (%sp)+,%d0-%d3/%a0-%a1
    rts
    .even
table:
    .set    seed, 12345
    .rept   256
    .set    seed, (seed * 1103515245 + 12345) & 0x7fffffff
    .word   (seed >> 8) & 0xffff
    .endr
