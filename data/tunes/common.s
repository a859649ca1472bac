| What both replay routines share: the machine's addresses, and the wave
| synthesiser's loop over the song's list.
|
| Pattern bytes, in both:
|   0x00-0xdf   an event lasting song_durations[byte >> 5] replay frames;
|               byte & 31 is 0: release the note, 31: hold it, else the
|               note: table semitone (byte & 31) - 1, plus the transposition
|   0xe0-0xfe   commands (replay.s only)
|   0xff        the pattern's end
| song_periods holds the Paula periods of the table's pitches, from its lowest.

    .equ    custom, 0xdff000
    .equ    dmacon, 0x096
    .equ    aud0, 0x0a0
    .equ    work, 0x40000           | RAM that the music data never reaches

| Waves from the song's list at a1, one after another from a0. An entry is,
| in words: segments - 1, then for each segment: samples - 1, first level,
| step (both 8.8). A negative word ends the list: on to `done` with it in d1.
    .macro  synth_segments done
1:  move.w  (%a1)+,%d1
    jmi     \done
2:  movem.w (%a1)+,%d2-%d4
3:  move.w  %d3,%d5
    asr.w   #8,%d5
    move.b  %d5,(%a0)+
    add.w   %d4,%d3
    dbra    %d2,3b
    dbra    %d1,2b
    jra     1b
    .endm
