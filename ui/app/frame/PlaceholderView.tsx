import { EmptyState } from '../../core/controls/EmptyState';

/** Stands in for a view whose own work is still to come. */
export function PlaceholderView({ title, description }: { title: string; description?: string }) {
  return (
    <div className="flex min-h-full flex-col" data-testid="placeholder-view">
      <header className="px-6 pt-6 pb-2">
        <h1 className="text-xl font-semibold text-zinc-900 dark:text-zinc-100">{title}</h1>
      </header>
      <EmptyState title={`${title} is on its way`} description={description ?? 'This page is not part of this build yet.'} />
    </div>
  );
}
