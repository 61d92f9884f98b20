| enter_code(entry, table, regs): runs generated code at entry with A1 = table
| and A4/A5 from regs; stores back A4, A5, A0 and D0 when it returns by RTS.
| entry_sp gets A7 as the generated code sees it on entry.
	.text
	.globl	enter_code
enter_code:
	movem.l	%d2-%d7/%a2-%a6,-(%sp)
	move.l	48(%sp),%a0
	move.l	52(%sp),%a1
	move.l	56(%sp),%a6
	move.l	%a6,-(%sp)
	move.l	(%a6),%a4
	move.l	4(%a6),%a5
	lea	-4(%sp),%a2
	move.l	%a2,entry_sp
	jsr	(%a0)
	move.l	(%sp)+,%a6
	move.l	%a4,(%a6)
	move.l	%a5,4(%a6)
	move.l	%a0,8(%a6)
	move.l	%d0,12(%a6)
	movem.l	(%sp)+,%d2-%d7/%a2-%a6
	rts
	.section .note.GNU-stack,"",@progbits
