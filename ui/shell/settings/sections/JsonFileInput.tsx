// The hidden chooser behind an "Import" button: offers ".json" files, reads
// the chosen one as text and hands it on. A file over the import size limit
// is refused before it is read; the input is emptied as soon as reading
// starts, so the same file can be chosen again.
import { forwardRef, type ChangeEvent } from 'react';
import { MAX_IMPORT_BYTES, TOO_LARGE_REASON } from '../../../library/importedRecords';
import { failureText } from '../../updater/useUpdateBanner';

export interface JsonFileInputProps {
  label: string;
  /** The kind's own text for a file that is refused, e.g. "Invalid sync pack.". */
  invalidText: string;
  onText(text: string): void;
  onRefused(message: string): void;
}

export const JsonFileInput = forwardRef<HTMLInputElement, JsonFileInputProps>(function JsonFileInput(
  { label, invalidText, onText, onRefused },
  ref,
) {
  const chosen = (event: ChangeEvent<HTMLInputElement>) => {
    const input = event.currentTarget;
    const file = input.files?.[0];
    if (!file) return;
    if (file.size > MAX_IMPORT_BYTES) {
      input.value = '';
      onRefused(`${invalidText} ${TOO_LARGE_REASON}`);
      return;
    }
    const reading = file.text();
    input.value = '';
    reading.then(onText, (failure: unknown) => onRefused(`Could not read ${file.name}: ${failureText(failure)}`));
  };
  return <input ref={ref} type="file" accept=".json" hidden aria-label={label} onChange={chosen} />;
});

/** How long an outcome line stays: its section's time, longer for a long text. */
export const readingTime = (text: string, ms: number) => Math.max(ms, text.length * 50);
