import { useEffect, useRef, useState } from 'react';
import { ChevronDownGlyph } from './glyphs';

export interface SelectOption {
  value: string;
  label: string;
  disabled?: boolean;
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
        onClick={() => !disabled && setOpen((o) => !o)}
        className={join(
          'flex min-w-[110px] items-center justify-between gap-2 rounded-lg border border-zinc-200 bg-zinc-100 px-3 py-1.5 text-left text-sm text-zinc-800 hover:bg-zinc-200 dark:border-zinc-700 dark:bg-zinc-800 dark:text-zinc-100 dark:hover:bg-zinc-700',
          disabled && 'cursor-not-allowed opacity-50',
          buttonClassName,
        )}
      >
        <span className="truncate">{selected ? selected.label : value}</span>
        <ChevronDownGlyph className={join('h-3.5 w-3.5 shrink-0 transition-transform', open && 'rotate-180')} />
      </button>
      {open && !disabled && (
        <div
          role="listbox"
          className={join(
            'absolute top-full left-0 z-50 mt-1 max-h-64 min-w-full overflow-y-auto rounded-xl border border-zinc-200 bg-white p-1 shadow-lg dark:border-zinc-800 dark:bg-zinc-950',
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
                disabled={o.disabled}
                onClick={() => {
                  onChange(o.value);
                  setOpen(false);
                }}
                className={join(
                  'block w-full rounded-lg px-2.5 py-1.5 text-left text-sm',
                  isSelected
                    ? 'bg-[color-mix(in_oklab,var(--accent)_15%,transparent)] text-[var(--accent)]'
                    : 'text-zinc-600 hover:bg-zinc-100 dark:text-zinc-300 dark:hover:bg-zinc-800',
                  o.disabled && 'cursor-not-allowed opacity-40',
                )}
              >
                {o.label}
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}
