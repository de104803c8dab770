import { OutsideLink } from './OutsideLink';
import { tone } from '../../core/theme/textTones';

/** A small chip linking to an outside service: its label and an arrow. */
export function RichLinkChip({ url, label }: { url: string; label: string }) {
  return (
    <OutsideLink
      url={url}
      className={`mx-0.5 inline-flex items-center gap-1 rounded-md px-1.5 py-0.5 align-baseline text-xs font-medium ${tone('darkChip')} no-underline hover:bg-zinc-600`}
    >
      {label}
      <span className="opacity-60" aria-hidden="true">
        →
      </span>
    </OutsideLink>
  );
}
