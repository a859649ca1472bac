| Four channels, each a 32-byte square looping on its own note, set once by
| the init call; the replay call does nothing. The same four notes as a
| four-channel module (four_squares writes both), to time module players on.
    .text
    bra.w   init
    bra.w   play
    bra.w   play
init:
    lea     square(%pc),%a1
    lea     periods(%pc),%a0
    lea     0xdff0a0,%a2
    moveq   #3,%d7
1:  move.l  %a1,(%a2)
    move.w  #16,4(%a2)          | 32 bytes
    move.w  (%a0)+,6(%a2)
    move.w  #64,8(%a2)
    lea     16(%a2),%a2
    dbra    %d7,1b
    move.w  #0x820f,0xdff096
play:
    rts
periods:
    .word   428,339,285,214
square:
    .byte   96,96,96,96,96,96,96,96,96,96,96,96,96,96,96,96
    .byte   -96,-96,-96,-96,-96,-96,-96,-96,-96,-96,-96,-96,-96,-96,-96,-96
