/* TOLVEX.COM: DOS loads the file at offset 0x100 of its segment, behind the
   program segment prefix, and jumps to its first byte. The zero-filled data
   follows the file's bytes; the heap runs from its end up to the stack,
   which keeps the segment's last dos_stack_size bytes. */
OUTPUT_FORMAT(binary)
ENTRY(_start)
dos_stack_size = 0x2000;
SECTIONS {
  . = 0x100;
  .text : { *(.text.start) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : {
    *(.data .data.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
  }
  __com_end = .;
  .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.*) *(COMMON) . = ALIGN(4); __bss_end = .; }
  __heap_start = .;
  __heap_end = 0x10000 - dos_stack_size;
  ASSERT(__heap_start + 0x1000 <= __heap_end, "TOLVEX.COM: too large for its 64 KiB segment")
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gcc_except_table*) }
}
