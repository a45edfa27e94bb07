/* The visualiser library's file, kept inside the plug-in so that installing
 * the plug-in is copying one file. */
        .section .rodata
        .balign 64
        .globl orvalune_embedded_library_start
        .hidden orvalune_embedded_library_start
orvalune_embedded_library_start:
        .incbin ORVALUNE_LIBRARY_FILE
        .globl orvalune_embedded_library_end
        .hidden orvalune_embedded_library_end
orvalune_embedded_library_end:
        .section .note.GNU-stack,"",%progbits
