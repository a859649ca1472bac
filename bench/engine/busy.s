| Keeps all four channels busy the way a replay routine does: four looping
| waveforms in which every sample differs, and every replay frame a new
| period (vibrato and arpeggio) and volume (envelope) on each channel.
    .text
    bra.w   init
    bra.w   play
    bra.w   play
init:
    lea     waves(%pc),%a1
    lea     0xdff0a0,%a2
    moveq   #3,%d7
1:  move.l  %a1,(%a2)
    move.w  #32,4(%a2)          | 64-byte waveforms
    move.w  #428,6(%a2)
    move.w  #64,8(%a2)
    lea     64(%a1),%a1
    lea     16(%a2),%a2
    dbra    %d7,1b
    move.w  #0x820f,0xdff096
    clr.l   0x1000
    rts
play:
    movem.l %d0-%d7/%a0-%a3,-(%sp)
    addq.l  #1,0x1000
    move.l  0x1000,%d6          | frame number
    lea     0xdff0a0,%a2
    lea     notes(%pc),%a0
    lea     vibrato(%pc),%a1
    moveq   #0,%d7              | channel
2:  move.w  %d6,%d0
    lsr.w   #3,%d0              | a new note every 8 frames
    add.w   %d7,%d0
    add.w   %d7,%d0
    and.w   #15,%d0
    add.w   %d0,%d0
    move.w  (%a0,%d0.w),%d1     | period of the note
    move.w  %d6,%d0
    add.w   %d7,%d0
    and.w   #15,%d0
    move.b  (%a1,%d0.w),%d2
    ext.w   %d2
    add.w   %d2,%d1             | vibrato
    move.w  %d1,6(%a2)
    move.w  %d6,%d0
    and.w   #7,%d0
    lsl.w   #3,%d0
    moveq   #64,%d1
    sub.w   %d0,%d1             | decaying envelope
    move.w  %d1,8(%a2)
    lea     16(%a2),%a2
    addq.w  #1,%d7
    cmp.w   #4,%d7
    bne.s   2b
    movem.l (%sp)+,%d0-%d7/%a0-%a3
    rts
notes:
    .word   428,381,339,320,285,254,226,214,190,170,160,143,127,254,339,214
vibrato:
    .byte   0,1,2,3,3,2,1,0,0,-1,-2,-3,-3,-2,-1,0
    .even
waves:
    | saw, triangle, a rough sine, and noise: every sample differs
    .byte   -128,-120,-112,-104,-96,-88,-80,-72,-64,-56,-48,-40,-32,-24,-16,-8
    .byte   0,8,16,24,32,40,48,56,64,72,80,88,96,104,112,120
    .byte   -124,-116,-108,-100,-92,-84,-76,-68,-60,-52,-44,-36,-28,-20,-12,-4
    .byte   4,12,20,28,36,44,52,60,68,76,84,92,100,108,116,124
    .byte   -128,-120,-112,-104,-96,-88,-80,-72,-64,-56,-48,-40,-32,-24,-16,-8
    .byte   0,8,16,24,32,40,48,56,64,72,80,88,96,104,112,120
    .byte   127,119,111,103,95,87,79,71,63,55,47,39,31,23,15,7
    .byte   -1,-9,-17,-25,-33,-41,-49,-57,-65,-73,-81,-89,-97,-105,-113,-121
    .byte   0,12,25,37,49,60,71,81,90,98,106,112,117,122,125,127
    .byte   127,126,123,119,115,109,102,94,85,76,65,54,43,31,19,6
    .byte   -6,-19,-31,-43,-54,-65,-76,-85,-94,-102,-109,-115,-119,-123,-126,-127
    .byte   -127,-125,-122,-117,-112,-106,-98,-90,-81,-71,-60,-49,-37,-25,-12,-1
    .byte   17,-94,53,121,-3,-77,88,-41,9,-126,66,31,-58,102,-15,-110
    .byte   74,-29,115,-67,2,49,-98,83,-8,-121,36,95,-52,13,-84,60
    .byte   -37,108,-71,21,-116,44,87,-19,-63,126,-5,-92,58,-44,99,-27
    .byte   6,-103,79,-56,33,118,-86,11,-34,70,-125,48,-12,91,-69,25
