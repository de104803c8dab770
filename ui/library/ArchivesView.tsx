export { ArchivesView } from './archives/ArchivesView';
