import type { Ref } from 'react';
import { MagnifierGlyph } from './glyphs';

export interface SearchInputProps {
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  inputRef?: Ref<HTMLInputElement>;
  autoFocus?: boolean;
}

/** The shared search box: a controlled text field with a clear button. */
export function SearchInput({ value, onChange, placeholder = 'Search...', inputRef, autoFocus }: SearchInputProps) {
  return (
    <div className="relative">
      <MagnifierGlyph className="pointer-events-none absolute top-1/2 left-3 h-4 w-4 -translate-y-1/2 text-zinc-400" />
      <input
        ref={inputRef}
        type="text"
        value={value}
        placeholder={placeholder}
        autoFocus={autoFocus}
        onChange={(e) => onChange(e.target.value)}
        className="w-full rounded-lg bg-zinc-100 py-2 pr-4 pl-10 text-sm text-zinc-900 outline-none placeholder:text-zinc-400 focus:ring-1 focus:ring-[var(--accent)] dark:bg-zinc-900 dark:text-zinc-100"
      />
      {value !== '' && (
        <button
          type="button"
          aria-label="Clear search"
          onClick={() => onChange('')}
          className="absolute top-1/2 right-3 -translate-y-1/2 text-zinc-400 hover:text-zinc-600 dark:hover:text-zinc-200"
        >
          ×
        </button>
      )}
    </div>
  );
}
