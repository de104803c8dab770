import { useEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent, type ReactNode } from 'react';
import { ChevronDownGlyph } from './glyphs';

export interface SelectOption {
  value: string;
  label: string;
  disabled?: boolean;
  /** Drawn before the label in the list, and alone on the button of an `iconButton` menu. */
  icon?: ReactNode;
  /** The option's tooltip in the list. */
  title?: string;
}

export interface SelectMenuProps {
  value: string;
  options: SelectOption[];
  onChange: (value: string) => void;
  disabled?: boolean;
  className?: string;
  buttonClassName?: string;
  menuClassName?: string;
  ariaLabel?: string;
  /** The button shows only the chosen option's icon (its label as tooltip), for narrow places. */
  iconButton?: boolean;
  /** Which edge of the button the list lines up with. */
  menuAlign?: 'start' | 'end';
  /** "small": a button of small text with no minimum width, for crowded toolbars. */
  size?: 'normal' | 'small';
}

const join = (...parts: (string | undefined | false)[]) => parts.filter(Boolean).join(' ');

/**
 * The shared drop-down selector; the list always opens downwards. From the
 * keyboard: the arrows (or Enter or Space) on the button open the list on the
 * chosen option; in the list the arrows, Home and End move between the options
 * that can be chosen, Enter or Space chooses, Escape and Tab close it, and the
 * focus goes back to the button.
 */
export function SelectMenu({
  value,
  options,
  onChange,
  disabled = false,
  className,
  buttonClassName,
  menuClassName,
  ariaLabel,
  iconButton = false,
  menuAlign = 'start',
  size = 'normal',
}: SelectMenuProps) {
  const [open, setOpen] = useState(false);
  const boxRef = useRef<HTMLDivElement>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const selected = options.find((o) => o.value === value);
  // Where the focus goes once the list is drawn: the chosen option, else the first or last that can be chosen.
  const focusOnOpen = useRef<'selected' | 'first' | 'last' | null>(null);

  const optionButtons = () => [...(listRef.current?.querySelectorAll<HTMLButtonElement>('[role=option]:not(:disabled)') ?? [])];

  useEffect(() => {
    if (!open || focusOnOpen.current === null) return;
    const where = focusOnOpen.current;
    focusOnOpen.current = null;
    const buttons = optionButtons();
    const chosen = buttons.find((b) => b.getAttribute('aria-selected') === 'true');
    const target = where === 'last' ? buttons[buttons.length - 1] : where === 'selected' ? (chosen ?? buttons[0]) : buttons[0];
    target?.focus();
  }, [open]);

  const closeToButton = () => {
    setOpen(false);
    buttonRef.current?.focus();
  };

  const onButtonKey = (e: ReactKeyboardEvent<HTMLButtonElement>) => {
    if (disabled) return;
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp' || e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      e.stopPropagation();
      focusOnOpen.current = e.key === 'ArrowUp' && !selected ? 'last' : 'selected';
      if (open) {
        const buttons = optionButtons();
        (buttons.find((b) => b.getAttribute('aria-selected') === 'true') ?? buttons[0])?.focus();
      } else setOpen(true);
    }
  };

  const onListKey = (e: ReactKeyboardEvent<HTMLDivElement>) => {
    const buttons = optionButtons();
    const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
    let next: number | null = null;
    if (e.key === 'ArrowDown') next = at < 0 ? 0 : Math.min(at + 1, buttons.length - 1);
    else if (e.key === 'ArrowUp') next = at < 0 ? buttons.length - 1 : Math.max(at - 1, 0);
    else if (e.key === 'Home') next = 0;
    else if (e.key === 'End') next = buttons.length - 1;
    else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      closeToButton();
      return;
    } else if (e.key === 'Tab') {
      setOpen(false);
      return;
    }
    if (next === null) return;
    e.preventDefault();
    e.stopPropagation();
    buttons[next]?.focus();
  };

  useEffect(() => {
    if (!open) return;
    const onPointer = (e: MouseEvent) => {
      if (boxRef.current && !boxRef.current.contains(e.target as Node)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setOpen(false);
    };
    window.addEventListener('mousedown', onPointer);
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('mousedown', onPointer);
      window.removeEventListener('keydown', onKey);
    };
  }, [open]);

  return (
    <div ref={boxRef} className={join('relative inline-block', className)}>
      <button
        ref={buttonRef}
        type="button"
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-label={ariaLabel}
        title={iconButton ? selected?.label : undefined}
        onClick={() => {
          if (disabled) return;
          if (!open) focusOnOpen.current = 'selected';
          setOpen((o) => !o);
        }}
        onKeyDown={onButtonKey}
        className={join(
          'flex items-center justify-between rounded-lg border border-zinc-200 bg-zinc-100 text-left text-zinc-800 hover:bg-zinc-200 dark:border-zinc-700 dark:bg-zinc-800 dark:text-zinc-100 dark:hover:bg-zinc-700',
          size === 'small' ? 'gap-1 px-2 py-0.5 text-xs' : iconButton ? 'gap-1 px-2 py-1.5 text-sm' : 'min-w-[110px] gap-2 px-3 py-1.5 text-sm',
          disabled && 'cursor-not-allowed opacity-50',
          buttonClassName,
        )}
      >
        {iconButton && selected?.icon ? selected.icon : <span className="truncate">{selected ? selected.label : value}</span>}
        <ChevronDownGlyph className={join('h-3.5 w-3.5 shrink-0 transition-transform', open && 'rotate-180')} />
      </button>
      {open && !disabled && (
        <div
          ref={listRef}
          role="listbox"
          aria-label={ariaLabel}
          onKeyDown={onListKey}
          className={join(
            'absolute top-full z-50',
            menuAlign === 'end' ? 'right-0' : 'left-0',
            'mt-1 max-h-64 min-w-full overflow-y-auto rounded-xl border border-zinc-200 bg-white p-1 shadow-lg dark:border-zinc-800 dark:bg-zinc-950',
            menuClassName,
          )}
        >
          {options.map((o) => {
            const isSelected = selected === o;
            return (
              <button
                key={o.value}
                type="button"
                role="option"
                aria-selected={isSelected}
                data-value={o.value}
                title={o.title}
                disabled={o.disabled}
                onClick={() => {
                  onChange(o.value);
                  closeToButton();
                }}
                className={join(
                  'flex w-full items-center gap-2 rounded-lg px-2.5 py-1.5 text-left text-sm whitespace-nowrap outline-none focus-visible:ring-2 focus-visible:ring-[var(--accent)]',
                  isSelected
                    ? 'bg-[color-mix(in_oklab,var(--accent)_15%,transparent)] text-[var(--accent-text)]'
                    : 'text-zinc-600 hover:bg-zinc-100 dark:text-zinc-300 dark:hover:bg-zinc-800',
                  o.disabled && 'cursor-not-allowed opacity-40',
                )}
              >
                {o.icon}
                {o.label}
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}
