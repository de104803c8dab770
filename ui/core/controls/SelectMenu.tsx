import { useEffect, useRef, useState, type ReactNode } from 'react';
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

/** The shared drop-down selector; the list always opens downwards. */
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
  const selected = options.find((o) => o.value === value);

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
        type="button"
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-label={ariaLabel}
        title={iconButton ? selected?.label : undefined}
        onClick={() => !disabled && setOpen((o) => !o)}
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
          role="listbox"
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
                  setOpen(false);
                }}
                className={join(
                  'flex w-full items-center gap-2 rounded-lg px-2.5 py-1.5 text-left text-sm whitespace-nowrap',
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
