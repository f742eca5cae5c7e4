/* TOLVEX.COM: DOS loads the file at offset 0x100 of its segment, behind the
   program segment prefix, and jumps to its first byte. The zero-filled data
   follows the file's bytes; the heap runs from its end up to the stack,
   which keeps the segment's last dos_stack_size bytes. Linked as ELF, for
   --gc-sections; cmake/dos.cmake copies the file's bytes out. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)
dos_stack_size = 0x1800;
SECTIONS {
  . = 0x100;
  .text : { *(.text.start) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : {
    *(.data .data.*)
    . = ALIGN(4);
    dos_init_start = .;
    KEEP(*(SORT(.init_array.*)))
    KEEP(*(.init_array))
    dos_init_end = .;
  }
  .bss (NOLOAD) : { dos_bss_start = .; *(.bss .bss.*) *(COMMON) . = ALIGN(4); dos_bss_end = .; }
  dos_heap_start = .;
  dos_heap_end = 0x10000 - dos_stack_size;
  ASSERT(dos_heap_start + 0x1000 <= dos_heap_end, "TOLVEX.COM: too large for its 64 KiB segment")
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gcc_except_table*) }
}
